#pragma once
// Small pictures for the imaging tests, filled from a fixed generator so
// that every run sees the same pixels.

#include <cstdint>

#include "engine/link.h"
#include "platform/pixels/bitmap.h"
#include "tests/support/probes.h"

namespace testpic {

inline uint32_t NextRandom(uint32_t& s) {
  s = s * 1664525u + 1013904223u;
  return s >> 8;
}

// Noise in every byte (32-bit alpha too).
inline TBitmap Noise(int w, int h, TPixelFormat f = pf24Bit, uint32_t seed = 1) {
  TBitmap b(w, h, f);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int i = 0; i < w * b.BytesPerPixel(); ++i) row[i] = uint8_t(NextRandom(seed));
  }
  return b;
}

// Every pixel the colour 0x00BBGGRR.
inline TBitmap Uniform(int w, int h, uint32_t color, TPixelFormat f = pf24Bit) {
  TBitmap b(w, h, f);
  b.FillRect(b.Bounds(), color);
  return b;
}

// True when both have the same size and format and every pixel byte (not
// the row padding) agrees.
inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  const int n = a.Width() * a.BytesPerPixel();
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < n; ++i)
      if (a.Row(y)[i] != b.Row(y)[i]) return false;
  return true;
}

// Receives an output: counts the calls and keeps the last bitmap value.
struct Sink {
  int Calls = 0;
  TBitmap* Last = nullptr;
  void Take(TData& v) {
    ++Calls;
    Last = BitmapOf(v);
  }
};

using probes::Answer;

}  // namespace testpic
