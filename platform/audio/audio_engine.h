#pragma once
// The audio engine: one output device that mixes file streams, and one
// capture device that hands recorded blocks to a callback. SDL2 opens the
// devices (its audio subsystem only), FFmpeg decodes (audio_decoder.h).
//
// Contract
// - Every call answers what its caller relies on and, on failure, leaves a
//   code for LastAudioError() on the calling thread (success leaves Ok).
// - Control calls (Init, streams, Play, syncs, recording, Shutdown) may come
//   from any thread; they are serialised by one lock that neither the mixer
//   nor the capture callback ever takes.
// - Output: Init opens the device (44.1 kHz stereo float is asked for; a
//   device that wants another rate gets it, and the streams resample to it;
//   another sample format or channel count is converted by SDL) and starts
//   the mixer. Each stream decodes on a thread of its own into a bounded
//   lock-free ring; the SDL callback only copies from the rings and adds:
//   no lock, no allocation, no I/O. A stream that falls behind plays
//   silence until it catches up.
// - Files that stop answering (a network share that went away): a stream's
//   file is opened on its own thread, and CreateFileStream waits at most
//   kAudioOpenWaitMs for it, then fails with FileOpen and says why in
//   LastAudioErrorReason(). FreeStream and Shutdown wait at most
//   kAudioStopWaitMs for decoder threads (plus a sync that is running);
//   a thread still held in a read is left to it: it owns its stream, runs
//   no sync any more and ends once the read returns.
// - End of playback: the end sync of a stream runs once each time the last
//   sample of the file has been mixed, on the stream's decoder thread, which
//   holds no lock then. FreeStream and Shutdown wait for a sync that is
//   running; on the GUI thread they serve its queued calls meanwhile
//   (gui_thread.h), so a sync may hand work to the GUI thread and wait.
//   A sync may free its own stream. A stopped stream starts no sync.
// - Recording: RecordInit opens the capture device, RecordStart starts it;
//   the callback gets 16-bit signed little-endian blocks of at most 256
//   frames on SDL's capture thread, one call at a time, until it answers
//   false, RecordStop, or Shutdown. RecordStop waits for a callback that is
//   running, serving the GUI thread's queue the same way.
// - Shutdown frees every stream, stops recording, closes both devices and
//   joins every thread (but a decoder thread left to its read, above); the
//   engine can then be initialised again. The
//   process-wide engine (Audio()) registers its Shutdown with AtProgramEnd
//   (program_end.h) when first used, so it ends after the root scheme,
//   also when SIGINT or SIGTERM closed the program.
// - Misuse: calling FreeStream / RecordStop / Shutdown from inside a record
//   callback (the callback would wait for itself).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/audio_errors.h"

using AudioHandle = uint32_t;
// End sync: (sync handle, stream handle, user).
using AudioSyncProc = void (*)(AudioHandle sync, AudioHandle stream, void* user);
// Recorded block: (record handle, bytes, length in bytes, user); answer
// false to stop recording.
using AudioRecordProc = bool (*)(AudioHandle record, const void* data, uint32_t length, void* user);

// The interface version the engine implements: 2.4 in the high 16 bits.
constexpr uint32_t kAudioEngineVersion = 0x02040000;
// The most frames one recorded block holds.
constexpr int kRecordBlockFrames = 256;

// The most a stream's open waits for its file, and the most freeing a
// stream waits for its decoder thread.
constexpr int kAudioOpenWaitMs = 5000;
constexpr int kAudioStopWaitMs = 1000;

// The code the latest engine call on this thread left.
int32_t LastAudioError();
// Why that call failed, where the code alone does not say it (a file that
// does not answer); "" otherwise.
std::string LastAudioErrorReason();

class AudioEngine {
 public:
  AudioEngine();
  ~AudioEngine();  // Shutdown
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // device -1: the system's default output; n >= 1: SDL's n-th output
  // device. `frequency` <= 0 means 44100. Fails with AlreadyInitialised
  // when the output is open, Device when it cannot be opened.
  bool Init(int32_t device, int32_t frequency);
  // Resumes output; does nothing (and answers false) before a successful
  // Init.
  bool Start();
  static uint32_t Version() { return kAudioEngineVersion; }
  bool IsInitialised();
  // The rate the device really runs at (0 before Init).
  int32_t OutputFrequency();

  // A stopped stream of the file, decoding ahead on its own thread; 0 on
  // failure (NotInitialised, FileOpen, Format, NoAudio, Memory).
  AudioHandle CreateFileStream(const std::string& path);
  // Stops the stream at once and frees it, with its sync. Handle for a
  // stale handle or 0.
  bool FreeStream(AudioHandle stream);
  // restart: from the first frame; otherwise on from where it is (a stream
  // that has ended starts again from the first frame).
  bool Play(AudioHandle stream, bool restart);
  // True while the stream plays (not yet ended, not freed).
  bool IsPlaying(AudioHandle stream);
  // One end sync per stream: setting another replaces it. 0 on failure.
  AudioHandle SetEndSync(AudioHandle stream, AudioSyncProc proc, void* user);
  // After it returns the sync will not be started again (one that is
  // running is not waited for).
  bool RemoveSync(AudioHandle stream, AudioHandle sync);

  // device 0 or -1: the system's default capture device; n >= 1: SDL's
  // n-th capture device. Device when there is none.
  bool RecordInit(int32_t device);
  // Starts recording frequency Hz, `channels` channels (1 to 8) into
  // `proc`. 0 on failure (NotInitialised, Format, Device, or
  // AlreadyInitialised while a recording runs).
  AudioHandle RecordStart(int32_t frequency, int32_t channels, AudioRecordProc proc, void* user);
  bool RecordStop(AudioHandle record);

  // Recording without a device, for rendering a track whose samples stand
  // in for the microphone's: RecordInit and RecordStart open nothing, and
  // the callback gets the blocks handed to FeedRecording, on the thread
  // that hands them. Set before RecordInit; kept until Shutdown.
  void UseOfflineCapture();
  // Hands one block (16-bit signed little-endian, at the frequency and
  // channels RecordStart asked for) to the recording's callback. False when
  // no offline recording runs (none started, stopped, or its callback
  // answered false).
  bool FeedRecording(const void* data, uint32_t length);
  // The frequency and channels of the running recording; false when none.
  bool RecordingFormat(int32_t* frequency, int32_t* channels);

  void Shutdown();

  // Names the devices Init(-1) and RecordInit(0 or -1) open in place of the
  // system's defaults; "" keeps the default. Read at the next Init /
  // RecordInit; a name SDL does not know fails there with Device.
  void SetDefaultDeviceNames(const std::string& output, const std::string& capture);

  // Sees every mixed output block (interleaved stereo float, `frames`
  // frames at `rate` Hz) on SDL's mixing thread, so it must not lock,
  // allocate or wait. Null removes it; when this returns the previous tap is
  // not running and will not run again. Kept across Shutdown and Init.
  using OutputTap = void (*)(const float* samples, uint32_t frames, int32_t rate, void* user);
  void SetOutputTap(OutputTap tap, void* user);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide engine the elements use.
AudioEngine& Audio();
