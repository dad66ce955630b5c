#include "elements/imaging/jpeg.h"

#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

#include "engine/text_utils.h"
#include "platform/pixels/jpeg_decoder.h"

TQVJpeg::TQVJpeg() = default;
TQVJpeg::~TQVJpeg() = default;

void TQVJpeg::Discard() {
  data_.clear();
  data_.shrink_to_fit();
  width_ = height_ = 0;
  greyscale_ = progressive_ = false;
  bitmap_.reset();
  decodeFailed_ = false;
  problem_.clear();
}

void TQVJpeg::TakeData(std::vector<uint8_t> data) {
  Discard();
  if (data.empty()) return;
  TJpegHeader header;
  if (!ReadJpegHeader(data.data(), data.size(), header)) {
    problem_ = "not a JPEG picture";
    return;
  }
  problem_ = JpegSizeProblem(header);
  if (!problem_.empty()) return;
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

// One line, and the windows stay as they are. A picture from a stream (the
// stored one, the headless run's) has no name to give.
void Refused(const std::string& path, const char* why) {
  std::fprintf(stderr, "flickerbox: cannot show the picture%s%s: %s\n", path.empty() ? "" : " ",
               path.c_str(), why);
}

}  // namespace

void TQVJpeg::SetPicture(TStream* stream) {
  path_.clear();
  std::unique_ptr<TStream> owned(stream);
  std::vector<uint8_t> data;
  if (owned) data = ReadData(*owned, owned->Size() - owned->Position());
  TakeData(std::move(data));
}

void TQVJpeg::Load(TData& v) {
  const std::string path = ExpandPath(ReadText(v, FileNamePin, ""));
  std::error_code ec;
  if (path.empty()) return;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Refused(path, std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
    return;
  }
  Discard();
  path_ = path;
  TFileStream file(path, TFileStream::Mode::Read);
  if (!file.IsOpen()) {
    Refused(path, "it cannot be read");
    return;
  }
  const int64_t size = file.Size();
  if (size > kMaxDataBytes) {
    Refused(path, "too large for a picture");
    return;
  }
  TakeData(ReadData(file, size));
  if (size == 0) Refused(path, "an empty file");
  else if (!problem_.empty()) Refused(path, problem_.c_str());
}

const TBitmap* TQVJpeg::Decoded() {
  if (bitmap_) return bitmap_.get();
  if (width_ == 0 || height_ == 0 || decodeFailed_) return nullptr;
  auto fresh = std::make_unique<TBitmap>();
  if (DecodeJpeg(data_.data(), data_.size(), *fresh) == TJpegResult::None) {
    decodeFailed_ = true;
    Refused(path_, kJpegUndecodable);
    return nullptr;
  }
  bitmap_ = std::move(fresh);
  return bitmap_.get();
}

void TQVJpeg::GetBitmap(TData&) {
  if (const TBitmap* b = Decoded()) FireBitmap(OnBitmap, const_cast<TBitmap*>(b));
}
