#pragma once
// Pictures that child windows show over a window's surface without drawing
// into it: the tag labels slide over the output picture as windows of their
// own. A person sees them; copying the surface does not. Whoever must see
// the window as a person does from another thread (the show recorder, which
// may not ask Qt from its sampler thread) draws them over its copy here.
//
// A child window publishes its picture, place and visibility against the
// surface beneath it whenever one of them changes, and withdraws when it
// goes. Places are in the surface's pixels; overlays are drawn opaque, in
// the order they were first published, cut to the surface.
//
// Threads: every function from any thread (one lock for the whole store;
// publishing a move takes it for a few stores, painting for the copies).

#include <cstddef>
#include <cstdint>

#include "platform/pixels/bitmap.h"

// Publishes (or updates) the overlay `key` over window `surface`. With a
// picture, a copy of it becomes what the overlay shows (32-bit; other
// formats are converted); null keeps the previous picture. The whole
// picture shows, at (x, y).
void PublishOverlay(const void* key, int32_t surface, int32_t x, int32_t y, bool visible,
                    const TBitmap* picture);
// Forgets the overlay `key`, wherever it was published; nothing happens for
// an unknown key.
void WithdrawOverlay(const void* key);
// Draws the visible overlays of window `surface` over `pixels`: `height`
// rows of `width` 32-bit pixels (0x00RRGGBB as a surface holds them), row 0
// on top, `stride` bytes apart.
void PaintOverlays(int32_t surface, uint8_t* pixels, int32_t width, int32_t height, size_t stride);
// Whether PaintOverlays would draw anything over a `width` x `height`
// picture of window `surface` now: a copier that sees none may read the
// surface itself.
bool OverlaysShown(int32_t surface, int32_t width, int32_t height);
