#include "elements/media/bass_record_start.h"

#include <algorithm>

#include "platform/audio/audio_engine.h"

namespace {
// Writes the low byte first whatever the host's byte order: 36 becomes 24 00 00 00 in hex.
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

std::array<uint8_t, 44> TQVBASS_RecordStart::WavHeader(int32_t channels, int32_t freq) {
  std::array<uint8_t, 44> h{};
  uint8_t* p = h.data();
  std::copy_n("RIFF", 4, p);
  Put32(p + 4, 36);
  std::copy_n("WAVEfmt ", 8, p + 8);
  Put32(p + 16, 16);
  Put16(p + 20, 1);
  Put16(p + 22, static_cast<uint16_t>(channels));
  Put32(p + 24, static_cast<uint32_t>(freq));
  // Computed as 32-bit signed arithmetic would wrap, without its overflow.
  const uint32_t perSecond = static_cast<uint32_t>(channels) * 16u * static_cast<uint32_t>(freq);
  Put32(p + 28, static_cast<uint32_t>(static_cast<int32_t>(perSecond) / 8));
  Put16(p + 32, static_cast<uint16_t>(channels * 2));
  Put16(p + 34, 16);
  std::copy_n("data", 4, p + 36);
  Put32(p + 40, 0);
  return h;
}

TQVBASS_RecordStart::~TQVBASS_RecordStart() { Stop(); }

void TQVBASS_RecordStart::Start(TData& v) {
  const std::string fileName = ReadText(v, FileNamePin, FileName);
  const int32_t channels = ReadInteger(v, ChannelsPin, Channels);
  const int32_t freq = ReadInteger(v, FreqPin, Freq);
  // Must come before fileMode_ and buffer_ change, because Stop finishes the old recording's file
  // through them.
  Stop();
  fileMode_ = Mode != 1;
  if (fileMode_) {
    auto file = std::make_unique<TFileStream>(fileName, TFileStream::Mode::CreateOrTruncate);
    const auto header = WavHeader(channels, freq);
    file->Write(header.data(), header.size());
    buffer_ = std::move(file);
  } else {
    buffer_ = std::make_unique<TMemoryStream>();
  }
  record_ = Audio().RecordStart(freq, channels, &Block, this);
  FireEmpty(OnStart);
}

void TQVBASS_RecordStart::StopThreads() { Stop(); }

void TQVBASS_RecordStart::Stop() {
  if (record_ == 0) return;
  Audio().RecordStop(record_);
  record_ = 0;
  if (fileMode_ && buffer_) {
    // The sizes the header could not know when it was written.
    const int64_t size = buffer_->Size();
    // Leaves the sizes alone when the file is shorter than its header or too long for a 32-bit
    // field. A 1044-byte file gets 1036 at offset 4 and 1000 at offset 40.
    if (size >= 44 && size - 8 <= int64_t{UINT32_MAX}) {
      uint8_t field[4];
      Put32(field, static_cast<uint32_t>(size - 8));
      buffer_->Seek(4);
      buffer_->Write(field, 4);
      Put32(field, static_cast<uint32_t>(size - 44));
      buffer_->Seek(40);
      buffer_->Write(field, 4);
      buffer_->Seek(size);
    }
  }
}

bool TQVBASS_RecordStart::Block(uint32_t, const void* data, uint32_t length, void* user) {
  auto* self = static_cast<TQVBASS_RecordStart*>(user);
  TStream& buffer = *self->buffer_;
  if (self->fileMode_) {
    buffer.Write(data, length);
    return true;
  }
  // Emptied first, so a short block keeps no tail of a longer one before it.
  buffer.SetSize(0);
  buffer.Seek(0);
  buffer.Write(data, length);
  buffer.Seek(0);
  FireStream(self->OnData, &buffer);
  return true;
}
