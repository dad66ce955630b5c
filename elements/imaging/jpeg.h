#pragma once
// TQVJpeg: holds one JPEG picture as compressed data and hands it out
// decoded (platform/pixels/jpeg_decoder.h says how), decoding once per picture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "engine/stream.h"
#include "platform/pixels/bitmap.h"

class TQVJpeg : public TElement {
 public:
  TQVJpeg();
  ~TQVJpeg() override;

  TLink FileNamePin;
  TLink OnBitmap;

  // Compressed data longer than this is treated as unreadable (no
  // picture): a decodable picture (kMaxBitmapBytes of pixels at most) never
  // needs that much, and holding it whole could exhaust memory.
  static constexpr int64_t kMaxDataBytes = int64_t(256) << 20;

  // Takes ownership of `stream` and frees it after reading every byte from
  // its position to its end as the new picture (null reads nothing). Data
  // without a readable JPEG header, longer than kMaxDataBytes or of more
  // pixels than the decoder takes (kMaxJpegPixels) leaves no picture.
  void SetPicture(TStream* stream);
  // Reads the file name (pin, else the incoming value), expanded by the
  // path rule (text_utils.h). No such regular file: nothing changes.
  // Otherwise the picture is replaced by the file's contents (an empty,
  // unreadable or too long file leaves no picture). A file refused here or
  // by the decoder gets one line on stderr with its name and why; a picture
  // of too many pixels is refused so on its header, before it is decoded.
  void Load(TData& v);
  // Decodes if needed and fires the bitmap, which stays valid until the
  // next successful Load, the next SetPicture or destruction; no picture,
  // or one that does not decode: nothing is fired.
  void GetBitmap(TData& v);

  uint32_t PictureWidth() const { return width_; }
  uint32_t PictureHeight() const { return height_; }
  bool Greyscale() const { return greyscale_; }
  bool Progressive() const { return progressive_; }
  // Why the data taken last gives no picture, in the words of a refusal
  // ("not a JPEG picture", "larger than 64 megapixels: 9000 x 8000");
  // empty while there is a picture or nothing was given.
  const std::string& Problem() const { return problem_; }

 private:
  void Discard();
  void TakeData(std::vector<uint8_t> data);  // sets problem_
  const TBitmap* Decoded();

  std::vector<uint8_t> data_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool greyscale_ = false;
  bool progressive_ = false;
  std::unique_ptr<TBitmap> bitmap_;
  bool decodeFailed_ = false;
  std::string path_;  // the file the picture came from; empty for a stream
  std::string problem_;
};
