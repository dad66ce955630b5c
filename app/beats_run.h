#pragma once
// --beats TRACK: the track analysed as the live beat tracker hears the
// microphone (mixed to mono, 16-bit, 44.1 kHz, in blocks of 256 samples),
// and the program ends.
//
// Output on stdout: "bpm 120.00" (the tempo over the whole file: the median
// of the tempo at each beat told; "bpm 0.00" when no steady beat was
// heard), then each beat's time in seconds, one a line, three decimals, as
// the tracker told it while listening: no beat is moved by what came after
// it. A track that cannot be decoded: one line on stderr, status 2.
//
// Threads: the main thread, before any window or device exists.

#include <string>

int RunBeats(const std::string& track);
