#pragma once
// TQVBASS_RecordStart: starts recording from the device opened by
// TQVBASS_RecordCenter and hands every recorded block on, or writes the
// recording to a WAV file.
//
// Memory mode (Mode 1): each block (16-bit signed little-endian samples, at
// most 256 frames) replaces the contents of the element's one buffer, which
// is then fired through OnData as a stream value at position 0. A receiver
// sees one block per call and must use it before returning; the buffer is
// reused, so blocks cost no allocation once it has grown.
// File mode (any other Mode): FileName is created (or overwritten) with a
// 44-byte PCM WAV header and the blocks are appended; nothing is fired. A
// file that cannot be created takes nothing and nothing is reported. When
// the recording stops (StopThreads, or destruction) the header's two sizes
// are set to what was written, so the file is a complete WAV file.
//
// Threads
// - Start and StopThreads on the GUI thread.
// - The blocks come on the engine's capture thread: OnData and everything
//   linked behind it run there, one block at a time.
// - A Start while recording stops the running recording first (waiting for
//   a block being handed on), so the buffer is never replaced under it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/element.h"
#include "engine/link.h"
#include "engine/stream.h"

class TQVBASS_RecordStart : public TElement {
 public:
  // Stops recording.
  ~TQVBASS_RecordStart() override;

  std::string FileName;
  int32_t Freq = 44100;
  int32_t Channels = 1;
  // 1: memory mode; anything else: file mode.
  uint8_t Mode = 1;

  TLink ChannelsPin;
  TLink FreqPin;
  TLink FileNamePin;
  // Memory mode: the block as a stream value.
  TLink OnData;
  TLink OnStart;

  // Reads FileName, then Channels, then Freq (pin, else the non-zero
  // property, else the incoming value); prepares the buffer, starts
  // recording and fires OnStart, also when the engine refused to record
  // (then no block ever comes).
  void Start(TData& v);
  // Stops recording and waits for a block being handed on.
  void StopThreads() override;

  // The header for `channels` channels of 16-bit samples at `freq` Hz, with
  // the sizes of an empty recording (36 and 0). Bytes per second is
  // channels x 16 x freq / 8 in 32-bit arithmetic, wrapping as it does.
  static std::array<uint8_t, 44> WavHeader(int32_t channels, int32_t freq);

  bool IsRecording() const { return record_ != 0; }

 private:
  static bool Block(uint32_t record, const void* data, uint32_t length, void* user);
  void Stop();

  uint32_t record_ = 0;
  bool fileMode_ = false;
  // Touched by the capture thread only while recording.
  std::unique_ptr<TStream> buffer_;
};
