// JPEG header reading and decoding at the settings the picture element uses.
#include <cstddef>
#include <cstdint>

#include "platform/pixels/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJpegHeader header;
  const bool readable = ReadJpegHeader(data, size, header);
  TBitmap bitmap;
  const TJpegResult result = DecodeJpeg(data, size, bitmap);
  // A decoded picture has the size its header announced.
  if (result != TJpegResult::None && (!readable || uint32_t(bitmap.Width()) != header.Width ||
                                      uint32_t(bitmap.Height()) != header.Height))
    __builtin_trap();
  return 0;
}
