#pragma once
// Window surfaces by handle: drawing into a window, copying from it and
// reading its pixels, from any thread, whether the window is shown, covered
// or hidden, on a real display or the offscreen platform.
//
// A window with a surface keeps its client area as a 32-bit bitmap (row 0 on
// top) that is exactly what the window shows: painting the window presents
// the bitmap, nothing else. Drawing goes into the bitmap and schedules a
// repaint; copying reads the bitmap. Surfaces are attached to widgets on the
// GUI thread (surface_widget.h); this header is all an element needs.
//
// Contract
// - Threads: every function here may be called from any thread. A surface
//   has its own lock; calls on one surface are serialised, calls on
//   different surfaces run in parallel. Nothing here blocks on the GUI
//   thread except copying or reading the screen (handle 0) from another
//   thread, which waits for the GUI thread (see gui_thread.h: false/invalid
//   once the main loop has ended).
// - Size: the surface has the window's client size. A resize keeps the
//   overlapping part and fills new area with the window's background colour.
//   The GUI thread brings the size up to date on every resize or show of the
//   window, every paint and every call made here on the GUI thread; a call
//   from another thread sees the size of the GUI thread's latest look (a
//   hidden window resized since then shows its new size at its next show or
//   at the next call made here on the GUI thread).
// - Stale and unknown handles, windows without a surface and handles <= 0
//   (where not the screen) are refused: false, or kInvalidColor. Nothing
//   crashes; a window destroyed while another thread draws into it simply
//   loses that drawing.
// - Handle 0 is the whole screen: it can be copied and read (a real display
//   as far as it allows grabbing; on the offscreen and minimal platforms the
//   screen is black), never drawn into.

#include <cstdint>
#include <functional>

#include "platform/pixels/bitmap.h"

// Runs `fn` on the surface of window `handle` while holding the surface's
// lock, then schedules a repaint of the window (coalesced; never waits for
// the GUI thread). Answers false, without calling `fn`, when the handle has
// no surface.
// `fn` gets the surface bitmap (32-bit). It must not keep a pointer to it
// beyond the call, must not change its size or format (a changed bitmap is
// put back to the window's size and 32 bits, new area black), and must not
// call any function of this header (the lock is not recursive) nor wait for
// the GUI thread.
bool WithSurface(int32_t handle, const std::function<void(TBitmap&)>& fn);
// The same for a caller that knows which part `fn` changes: only `changed`
// (clipped to the surface) is presented again, so a frame made of tiles
// does not send the whole window to the display for every tile. Pixels
// that `fn` writes outside `changed` stay in the surface but may not be
// shown until something presents them.
bool WithSurface(int32_t handle, const TRect& changed, const std::function<void(TBitmap&)>& fn);

// Makes `out` a width x height 32-bit bitmap, black, and copies into it the
// rectangle (x, y, width, height) of the window's surface (of the screen for
// handle 0); parts outside the surface stay black. A width or height <= 0
// makes `out` empty. Answers false when there was nothing to copy from (no
// surface, stale handle, screen not available); `out` is then black.
// `version`, when given, receives the surface's state at the copy: a
// number that changes whenever anything is drawn into the surface or it
// changes size (TBitmap::Version of its pixels), 0 for the screen and when
// nothing could be copied. A copy of the same rectangle taken while the
// number is unchanged would hold the very same pixels.
bool CopyFromWindow(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height,
                    TBitmap& out, uint64_t* version = nullptr);
// The state number CopyFromWindow would give now (same rules), without
// copying anything.
uint64_t SurfaceVersion(int32_t handle);

// The colour of pixel (x, y) of the window's surface (of the screen for
// handle 0) as 0x00BBGGRR; kInvalidColor outside the surface, for a stale
// handle or a window without surface.
uint32_t WindowPixel(int32_t handle, int32_t x, int32_t y);

// The surface's current size (see Size above); false, with 0 x 0, when the
// handle has no surface. Handle 0 answers the primary screen's size.
bool SurfaceSize(int32_t handle, int32_t* width, int32_t* height);
