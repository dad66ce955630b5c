#include "engine/stream.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // After a seek beyond the end, the resize fills the gap with zeros: size 4, position 6 and count
  // 2 give 8 bytes, with bytes 4 and 5 zero.
  if (end > Size()) bytes_.resize(static_cast<size_t>(end));
  std::memcpy(bytes_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

bool TMemoryStream::SetSize(int64_t size) {
  if (size < 0) return false;
  bytes_.resize(static_cast<size_t>(size));
  position_ = std::min(position_, size);
  return true;
}

TFileStream::TFileStream(const std::string& path, Mode mode) {
  file_ = std::fopen(path.c_str(), mode == Mode::Read ? "rb" : "w+b");
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

int64_t TFileStream::Size() const {
  if (!file_) return 0;
  std::fflush(file_);
  // Measuring moves the FILE's position to the end, so it is remembered here and restored below.
  const off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  const off_t size = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return size;
}

int64_t TFileStream::Position() const { return file_ ? ftello(file_) : 0; }

void TFileStream::Seek(int64_t position) {
  if (file_) fseeko(file_, std::max<int64_t>(position, 0), SEEK_SET);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (!file_ || count <= 0) return 0;
  return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (!file_ || count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), file_));
}

bool TFileStream::SetSize(int64_t size) {
  if (!file_ || size < 0) return false;
  // ftruncate works beneath the FILE's buffer; bytes still buffered could otherwise be written
  // after the cut.
  std::fflush(file_);
  if (ftruncate(fileno(file_), size) != 0) return false;
  if (Position() > size) Seek(size);
  return true;
}
