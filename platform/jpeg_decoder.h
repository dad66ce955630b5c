#pragma once
// JPEG decoding through libjpeg-turbo's 6b interface, with fixed settings:
// full scale, block smoothing on, the library's default DCT method and
// fancy upsampling, progressive pictures decoded completely.
//
// Output formats
// - greyscale pictures: 8 bits per pixel through the library's colour
//   quantisation to at most 236 levels (Floyd-Steinberg dithering, the
//   library's default); the palette is the library's colour map;
// - pictures whose output colour space is CMYK or YCCK: 32 bits per pixel
//   holding the four decoded components in the library's order (C, M, Y, K
//   in bytes 0..3), not converted to RGB;
// - everything else: 24 bits per pixel, blue, green, red.
//
// Failures never end the process: libjpeg's errors are caught. Threads:
// any; calls share no state.

#include <cstddef>
#include <cstdint>

#include "platform/bitmap.h"

struct TJpegHeader {
  uint32_t Width = 0;
  uint32_t Height = 0;
  bool Greyscale = false;    // the header's colour space is greyscale
  bool Progressive = false;  // the picture has several scans
};

// Reads the header of the JPEG picture in data[0, size). False, with a
// zeroed header, when there is no readable header.
bool ReadJpegHeader(const uint8_t* data, size_t size, TJpegHeader& header);

enum class TJpegResult {
  None,     // no picture: unreadable header, unsupported colour space, or too
            // large to hold (see kMaxBitmapBytes); `out` is empty
  Partial,  // damaged after a readable header: `out` has the full size and
            // holds the rows decoded before the damage (the rest black)
  Complete,
};

// Decodes the picture into `out` (replacing what it held).
TJpegResult DecodeJpeg(const uint8_t* data, size_t size, TBitmap& out);
