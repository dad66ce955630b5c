#pragma once
// Byte streams carried by dtStream values: a memory stream (the stored track
// and clip, recorded sound) or a file stream. A stream value never owns its
// stream; the element that made it frees it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TStream {
 public:
  virtual ~TStream() = default;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;
  // Positions beyond the end are allowed; a later write extends the stream.
  virtual void Seek(int64_t position) = 0;
  // Answer the number of bytes actually moved; never throw.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Cuts or extends the stream to `size` bytes; the position is kept within.
  virtual bool SetSize(int64_t size) = 0;
};

class TMemoryStream final : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  int64_t Size() const override { return static_cast<int64_t>(bytes_.size()); }
  int64_t Position() const override { return position_; }
  void Seek(int64_t position) override { position_ = position < 0 ? 0 : position; }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  bool SetSize(int64_t size) override;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

class TFileStream final : public TStream {
 public:
  enum class Mode { Read, CreateOrTruncate };
  // Check IsOpen() afterwards: a file that cannot be opened gives a stream
  // that reads and writes nothing.
  TFileStream(const std::string& path, Mode mode);
  ~TFileStream() override;

  bool IsOpen() const { return file_ != nullptr; }
  int64_t Size() const override;
  int64_t Position() const override;
  void Seek(int64_t position) override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  bool SetSize(int64_t size) override;

 private:
  std::FILE* file_ = nullptr;
};
