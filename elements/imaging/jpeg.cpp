#include "elements/imaging/jpeg.h"

#include <filesystem>
#include <new>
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

namespace {

// `count` bytes from the stream's position; empty (as unreadable data) when
// there are more than TQVJpeg::kMaxDataBytes or memory runs out.
std::vector<uint8_t> ReadData(TStream& stream, int64_t count) {
  std::vector<uint8_t> data;
  if (count <= 0 || count > TQVJpeg::kMaxDataBytes) return data;
  try {
    data.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return {};
  }
  data.resize(size_t(stream.Read(data.data(), count)));
  return data;
}

}  // namespace

void TQVJpeg::SetPicture(TStream* stream) {
  std::unique_ptr<TStream> owned(stream);
  std::vector<uint8_t> data;
  if (owned) data = ReadData(*owned, owned->Size() - owned->Position());
  TakeData(std::move(data));
}

void TQVJpeg::Load(TData& v) {
  const std::string path = ExpandPath(ReadText(v, FileNamePin, ""));
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  Discard();
  TFileStream file(path, TFileStream::Mode::Read);
  if (!file.IsOpen()) return;
  TakeData(ReadData(file, file.Size()));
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
