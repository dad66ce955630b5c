#pragma once
// Work an imaging element may take over from an earlier call instead of
// doing it again, when that gives the very same bytes (a rotation of the
// same picture by an angle turned before, a picture already in 24 bits
// read where it is, a keyed picture drawn from its source's pixels instead
// of a premultiplied copy). On by default; a test switches it off to hold
// the output of whole frames against the plain chain.
//
// Threads: the switch may be flipped from any thread, but only between
// frames; an element reads it once per call.

#include <memory>

#include "platform/pixels/bitmap.h"

bool ReuseEnabled();
void SetReuseEnabled(bool on);

// The picture an element writes its next result into, when it writes every
// byte of it: its previous result (its block serves again, and nothing new
// is touched), unless that is the very source being read; else a new one.
// Receivers of the previous result see it change, as they do with any
// element that keeps one result.
std::unique_ptr<TBitmap> ResultToOverwrite(std::unique_ptr<TBitmap>& previous,
                                           const TBitmap* source);
