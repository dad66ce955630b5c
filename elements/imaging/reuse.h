#pragma once
// Work an imaging element may take over from an earlier call instead of
// doing it again, when that gives the very same bytes (a rotation of the
// same picture by an angle turned before, a picture already in 24 bits
// read where it is). On by default; a test switches it off to hold the
// output of whole frames against the plain chain.
//
// Threads: the switch may be flipped from any thread, but only between
// frames; an element reads it once per call.

bool ReuseEnabled();
void SetReuseEnabled(bool on);
