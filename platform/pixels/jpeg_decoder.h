#pragma once
// JPEG decoding through libjpeg-turbo's 6b interface, with fixed settings:
// full scale, block smoothing on, the library's default DCT method and
// fancy upsampling, progressive pictures decoded completely.
//
// Output formats
// - greyscale pictures: 8 bits per pixel through the library's colour
//   quantisation to at most 236 levels (Floyd-Steinberg dithering, the
//   library's default); the palette is the library's colour map;
// - CMYK and YCCK pictures: 32 bits per pixel, blue, green, red, 0, turned
//   from the four components as photo tools do without a colour profile
//   (R = (1 - C) * (1 - K), ...); the components count as inverted, as
//   Adobe stores them, when the picture carries the Adobe marker (every
//   libjpeg-made one does);
// - everything else: 24 bits per pixel, blue, green, red.
//
// Failures never end the process: libjpeg's errors are caught. Threads:
// any; calls share no state.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pixels/bitmap.h"

struct TJpegHeader {
  uint32_t Width = 0;
  uint32_t Height = 0;
  bool Greyscale = false;    // the header's colour space is greyscale
  bool Progressive = false;  // the picture has several scans
};

// Reads the header of the JPEG picture in data[0, size). False, with a
// zeroed header, when there is no readable header.
bool ReadJpegHeader(const uint8_t* data, size_t size, TJpegHeader& header);

// The most pixels a picture may have: a background picture only needs the
// output window's size, and a few hundred bytes of header can announce
// pictures that take gigabytes to decode. Larger ones are refused before
// the library allocates anything for them.
constexpr uint64_t kMaxJpegPixels = 64'000'000;

// Empty when a picture of this header's size may be decoded; else why not,
// in words a refusal can show ("larger than 64 megapixels: 9000 x 8000").
// The decoder and every reader of a user's picture ask this one check, so
// such a picture is refused on its header, by name, before it is decoded.
std::string JpegSizeProblem(const TJpegHeader& header);

// What the library may allocate for one picture: a progressive picture
// keeps all its coefficients, two bytes per sample of up to four
// components (8 bytes a pixel), plus room for blocks padded to whole MCUs
// and the row buffers. A picture that would need more gives no picture.
constexpr uint64_t kMaxJpegWorkBytes = kMaxJpegPixels * 10;

// The most scans a picture may have. Every scan is a pass over the whole
// picture, and nothing in the format stops a file from repeating scans by
// the thousand, which takes minutes to decode; encoders use about ten.
constexpr int kMaxJpegScans = 500;

enum class TJpegResult {
  None,     // no picture: unreadable header, unsupported colour space (one
            // that is neither greyscale, YCbCr, RGB, CMYK nor YCCK), more
            // than kMaxJpegPixels pixels, too large to hold (see
            // kMaxBitmapBytes), more library memory than
            // kMaxJpegWorkBytes or more than kMaxJpegScans scans; `out` is
            // empty
  Partial,  // damaged after a readable header: `out` has the full size and
            // holds the rows decoded before the damage (the rest black)
  Complete,
};

// What a refusal says of a picture that gives TJpegResult::None after a
// readable header.
inline constexpr const char* kJpegUndecodable =
    "damaged, too large or of a colour space that cannot be shown";

// Decodes the picture into `out` (replacing what it held).
TJpegResult DecodeJpeg(const uint8_t* data, size_t size, TBitmap& out);
