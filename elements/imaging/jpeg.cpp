#include "elements/imaging/jpeg.h"

#include <filesystem>
#include <system_error>

#include "engine/text_utils.h"
#include "platform/jpeg_decoder.h"

TQVJpeg::TQVJpeg() = default;
TQVJpeg::~TQVJpeg() = default;

void TQVJpeg::Discard() {
  data_.clear();
  data_.shrink_to_fit();
  width_ = height_ = 0;
  greyscale_ = progressive_ = false;
  bitmap_.reset();
  decodeFailed_ = false;
}

void TQVJpeg::TakeData(std::vector<uint8_t> data) {
  Discard();
  if (data.empty()) return;
  TJpegHeader header;
  if (!ReadJpegHeader(data.data(), data.size(), header)) return;
  data_ = std::move(data);
  width_ = header.Width;
  height_ = header.Height;
  greyscale_ = header.Greyscale;
  progressive_ = header.Progressive;
}

void TQVJpeg::SetPicture(TStream* stream) {
  std::unique_ptr<TStream> owned(stream);
  std::vector<uint8_t> data;
  if (owned) {
    const int64_t left = owned->Size() - owned->Position();
    if (left > 0) {
      data.resize(size_t(left));
      data.resize(size_t(owned->Read(data.data(), left)));
    }
  }
  TakeData(std::move(data));
}

void TQVJpeg::Load(TData& v) {
  const std::string path = ExpandPath(ReadText(v, FileNamePin, ""));
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  Discard();
  TFileStream file(path, TFileStream::Mode::Read);
  if (!file.IsOpen()) return;
  std::vector<uint8_t> data;
  const int64_t size = file.Size();
  if (size > 0) {
    data.resize(size_t(size));
    data.resize(size_t(file.Read(data.data(), size)));
  }
  TakeData(std::move(data));
}

const TBitmap* TQVJpeg::Decoded() {
  if (bitmap_) return bitmap_.get();
  if (width_ == 0 || height_ == 0 || decodeFailed_) return nullptr;
  auto fresh = std::make_unique<TBitmap>();
  if (DecodeJpeg(data_.data(), data_.size(), *fresh) == TJpegResult::None) {
    decodeFailed_ = true;
    return nullptr;
  }
  bitmap_ = std::move(fresh);
  return bitmap_.get();
}

void TQVJpeg::GetBitmap(TData&) {
  if (const TBitmap* b = Decoded()) FireBitmap(OnBitmap, const_cast<TBitmap*>(b));
}
