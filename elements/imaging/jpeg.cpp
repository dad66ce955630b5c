#include "elements/imaging/jpeg.h"

#include <cstdio>
#include <new>

#include "engine/text_utils.h"
#include "platform/desktop/failure_notice.h"
#include "platform/pixels/jpeg_decoder.h"
#include "platform/process/file_reader.h"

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
  // The limit itself is still accepted: 268435456 bytes are read, one more gives no data.
  if (count <= 0 || count > TQVJpeg::kMaxDataBytes) return data;
  try {
    data.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return {};
  }
  // A short read trims the buffer to the bytes that arrived, so no zero padding reaches the header
  // check.
  data.resize(size_t(stream.Read(data.data(), count)));
  return data;
}

// One line, and the windows stay as they are. A picture from a stream (the
// stored one, the headless run's) has no name to give.
void Refused(const std::string& path, const std::string& why) {
  TellFailure("загрузка JPG", "Эту картинку нельзя показать.",
              "cannot show the picture" + (path.empty() ? "" : " " + path) + ": " + why);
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
  if (path.empty()) return;
  // Checked on the opened file and read no further than the cap: a name
  // swapped for a FIFO or /dev/zero meanwhile cannot stall or fill memory.
  std::string bytes;
  std::string reason;
  switch (ReadFileBounded(path, kMaxDataBytes, &bytes, &reason)) {
    case TFileRead::Ok: break;
    // The windows stay as they are: the picture there before is kept.
    case TFileRead::Missing: Refused(path, "no such file"); return;
    case TFileRead::NotRegular: Refused(path, "not a regular file"); return;
    case TFileRead::TooLarge:
      Discard();
      Refused(path, "too large for a picture");
      return;
    case TFileRead::CannotOpen:
    case TFileRead::ReadFailed:
      Discard();
      Refused(path, ("it cannot be read: " + reason).c_str());
      return;
  }
  path_ = path;
  const bool empty = bytes.empty();
  TakeData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  if (empty) Refused(path, "an empty file");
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
