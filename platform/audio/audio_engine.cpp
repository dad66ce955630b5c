#include "platform/audio/audio_engine.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/audio/audio_decoder.h"
#include "platform/process/gui_thread.h"
#include "platform/process/program_end.h"

namespace {
thread_local int32_t tLastError = 0;
thread_local std::string tLastReason;

bool Fail(AudioError e, std::string reason = {}) {
  tLastError = AudioErrorCode(e);
  tLastReason = std::move(reason);
  return false;
}
void Succeed() {
  tLastError = 0;
  tLastReason.clear();
}

constexpr int kMaxStreams = 32;
// About 0.75 s at 44.1 kHz: room for the decoder to be late without the
// ring costing much (256 KiB a stream).
constexpr uint64_t kRingFrames = uint64_t{1} << 15;
// About 93 ms at 44.1 kHz. Only music goes out, where that delay at the start
// of a track goes unnoticed, and larger blocks wake the mixer less often.
constexpr int kOutputBufferFrames = 4096;
constexpr int kDefaultFrequency = 44100;
constexpr uint64_t kNoEnd = ~uint64_t{0};
// How often an idle decoder looks whether the mixer made room or reached
// the end, at the most and at the least. The mixer never wakes anyone:
// waking takes a system call. In between the decoder sleeps until the
// mixer has taken what it waits for at the output's rate: half the ring
// (0.37 s are still left then) or the rest of the file, so the end is
// still seen within kDecoderPoll and a playing track costs ten wake-ups a
// second, not two hundred.
constexpr auto kDecoderPoll = std::chrono::milliseconds(5);
constexpr auto kDecoderRest = std::chrono::milliseconds(100);

constexpr AudioHandle kStreamTag = 0x10000000;
constexpr AudioHandle kRecordTag = 0x20000000;
constexpr AudioHandle kSyncTag = 0x30000000;
constexpr AudioHandle kSerialMask = 0x0FFFFFFF;

// Waits for `done`; on the GUI thread it serves the calls other threads
// queued for it meanwhile, so a thread waiting for the GUI thread can finish.
void WaitFor(const std::function<bool()>& done) {
  if (IsGuiThread()) {
    ServeGuiThreadUntil(done);
    return;
  }
  while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The SDL audio subsystem, brought up once for both devices. SDL must not
// take SIGINT and SIGTERM: the program entry turns them into a close.
bool BringUpSdlAudio(bool& up) {
  if (up) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  up = true;
  return true;
}

// SDL's name of device `number` (counted from 1), or null for the default.
// False for a number that names no device.
bool DeviceName(int32_t number, bool capture, const char*& name) {
  name = nullptr;
  if (number <= 0) return true;
  const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
  if (number > count) return false;
  name = SDL_GetAudioDeviceName(number - 1, capture ? 1 : 0);
  return name != nullptr;
}
}  // namespace

int32_t LastAudioError() { return tLastError; }
std::string LastAudioErrorReason() { return tLastReason; }

// --- Streams ---------------------------------------------------------------

namespace {
// The engine and the stream's decoder thread both hold the stream: a thread
// left to a read that does not return (a file system that stopped
// answering) keeps what it touches alive, and touches nothing else.
struct Stream {
  AudioHandle handle = 0;  // set under lock, with the engine's lock held
  // Opened on the decoder thread, so that a file that does not answer
  // holds that thread and never the caller for longer than its wait.
  std::string path;
  int rate = 0;
  enum class OpenState { Opening, Opened, Refused };
  OpenState open = OpenState::Opening;  // under lock
  AudioError refusal = AudioError::Ok;  // under lock
  // Ends a read of the decoder that waits on a slow file (FFmpeg polls it);
  // before the decoder, so that it outlives it.
  std::atomic<bool> abortRead{false};
  std::unique_ptr<AudioFileDecoder> decoder;
  std::unique_ptr<float[]> ring;  // kRingFrames interleaved stereo frames

  // Ring positions count frames from the stream's start and never wrap.
  // writePos: decoder only; readPos: mixer only.
  std::atomic<uint64_t> writePos{0};
  std::atomic<uint64_t> readPos{0};
  // After a restart the mixer skips everything written before this.
  std::atomic<uint64_t> discardTo{0};
  // writePos when the file ended; kNoEnd while it has not.
  std::atomic<uint64_t> endPos{kNoEnd};
  // A restart is asked for by raising seekRequest; the mixer plays nothing
  // of the stream until the decoder has rewound and raised seekDone to it.
  std::atomic<uint32_t> seekRequest{0};
  std::atomic<uint32_t> seekDone{0};
  std::atomic<bool> playing{false};

  std::mutex lock;
  std::condition_variable wake;
  // Once raised, the thread starts no sync and ends after its current step.
  bool stop = false;                 // under lock
  bool inSync = false;               // under lock: the end sync is running
  bool abandoned = false;            // under lock: detached, nobody waits for it
  bool atEnd = false;                // under lock: ended, not restarted since
  AudioSyncProc syncProc = nullptr;  // under lock
  void* syncUser = nullptr;          // under lock
  AudioHandle syncHandle = 0;        // under lock

  std::thread thread;
  std::atomic<bool> finished{false};  // raised under lock

  // Decoder thread only.
  std::vector<float> pending;
  size_t pendingAt = 0;  // floats of `pending` already in the ring
  bool fileEnded = false;

  void Run();
  bool Open();
  void Decode();
  bool Fill();
  void Rewind(uint32_t request);
  void CheckEnd();
  // How long the decoder may sleep when it has nothing to do.
  std::chrono::milliseconds IdleWait() const;
  void MixInto(float* out, uint64_t frames);
};

// The decoder thread: keeps the ring full, rewinds on request and reports
// the end once the mixer has taken the last frame.
void Stream::Run() {
  if (Open()) Decode();
  std::lock_guard guard(lock);
  finished.store(true);
  // Nobody waits for a thread left to its read, and the program may be
  // ending around it: it touches nothing beyond its stream.
  if (!abandoned) WakeGuiThreadWaiters();
}

// Probes the file and decodes its first frames; says how it went to the
// caller waiting in CreateFileStream.
bool Stream::Open() {
  AudioError error = AudioError::Ok;
  decoder = AudioFileDecoder::Open(path, rate, error, &abortRead);
  {
    std::lock_guard guard(lock);
    open = decoder ? OpenState::Opened : OpenState::Refused;
    refusal = error;
  }
  wake.notify_all();
  return decoder != nullptr;
}

void Stream::Decode() {
  for (;;) {
    {
      std::lock_guard guard(lock);
      if (stop) break;
    }
    const uint32_t request = seekRequest.load(std::memory_order_acquire);
    if (request != seekDone.load(std::memory_order_relaxed)) {
      Rewind(request);
      continue;
    }
    const bool worked = Fill();
    CheckEnd();
    if (!worked) {
      std::unique_lock guard(lock);
      wake.wait_for(guard, IdleWait(), [&] {
        return stop || seekRequest.load(std::memory_order_acquire) !=
                           seekDone.load(std::memory_order_relaxed);
      });
    }
  }
}

std::chrono::milliseconds Stream::IdleWait() const {
  if (!playing.load(std::memory_order_acquire) || rate <= 0) return kDecoderRest;
  const uint64_t read =
      std::max(readPos.load(std::memory_order_acquire), discardTo.load(std::memory_order_relaxed));
  const uint64_t write = writePos.load(std::memory_order_relaxed);
  uint64_t waitFor = write > read ? write - read : 0;
  if (!fileEnded) waitFor = waitFor > kRingFrames / 2 ? waitFor - kRingFrames / 2 : 0;
  const auto ms = std::chrono::milliseconds(int64_t(waitFor * 1000 / uint64_t(rate)));
  return std::clamp(ms, kDecoderPoll, kDecoderRest);
}

// Moves decoded frames into the ring; true when it moved any.
bool Stream::Fill() {
  if (pendingAt == pending.size()) {
    if (fileEnded) return false;
    pending.clear();
    pendingAt = 0;
    if (!decoder->DecodeMore(pending)) {
      fileEnded = true;
      endPos.store(writePos.load(std::memory_order_relaxed), std::memory_order_release);
      return false;
    }
  }
  const uint64_t write = writePos.load(std::memory_order_relaxed);
  const uint64_t read =
      std::max(readPos.load(std::memory_order_acquire), discardTo.load(std::memory_order_relaxed));
  const uint64_t room = kRingFrames - (write - read);
  const uint64_t frames = std::min<uint64_t>(room, (pending.size() - pendingAt) / 2);
  if (frames == 0) return false;
  for (uint64_t i = 0; i < frames;) {
    const uint64_t at = (write + i) & (kRingFrames - 1);
    const uint64_t run = std::min(frames - i, kRingFrames - at);
    std::memcpy(ring.get() + at * 2, pending.data() + pendingAt + i * 2, run * 2 * sizeof(float));
    i += run;
  }
  pendingAt += frames * 2;
  writePos.store(write + frames, std::memory_order_release);
  return true;
}

void Stream::Rewind(uint32_t request) {
  decoder->Rewind();
  pending.clear();
  pendingAt = 0;
  fileEnded = false;
  endPos.store(kNoEnd, std::memory_order_relaxed);
  discardTo.store(writePos.load(std::memory_order_relaxed), std::memory_order_relaxed);
  // Publishes the two stores above with it.
  seekDone.store(request, std::memory_order_release);
}

void Stream::CheckEnd() {
  if (!fileEnded) return;
  const uint64_t end = endPos.load(std::memory_order_relaxed);
  if (readPos.load(std::memory_order_acquire) < end) return;
  AudioSyncProc proc = nullptr;
  void* user = nullptr;
  AudioHandle sync = 0;
  AudioHandle self = 0;
  {
    std::lock_guard guard(lock);
    // Play may have asked for a restart since the loop looked.
    if (!playing.load() || seekRequest.load() != seekDone.load()) return;
    playing.store(false);
    atEnd = true;
    // Stopped: whoever stopped the stream may be gone by now, and with it
    // the sync's user.
    if (stop) return;
    proc = syncProc;
    user = syncUser;
    sync = syncHandle;
    self = handle;
    inSync = proc != nullptr;
  }
  if (!proc) return;
  // No lock is held here: the sync may call the engine or wait for the GUI
  // thread.
  proc(sync, self, user);
  {
    std::lock_guard guard(lock);
    inSync = false;
  }
  WakeGuiThreadWaiters();
}

// Mixer only: adds up to `frames` frames to `out`.
void Stream::MixInto(float* out, uint64_t frames) {
  if (!playing.load(std::memory_order_acquire)) return;
  const uint32_t request = seekRequest.load(std::memory_order_acquire);
  if (request != seekDone.load(std::memory_order_acquire)) return;
  uint64_t read =
      std::max(readPos.load(std::memory_order_relaxed), discardTo.load(std::memory_order_relaxed));
  const uint64_t write = writePos.load(std::memory_order_acquire);
  const uint64_t take = std::min(frames, write - read);
  for (uint64_t i = 0; i < take; ++i) {
    const float* frame = ring.get() + ((read + i) & (kRingFrames - 1)) * 2;
    out[i * 2] += frame[0];
    out[i * 2 + 1] += frame[1];
  }
  readPos.store(read + take, std::memory_order_release);
}

void Stop(Stream& s) {
  {
    std::lock_guard guard(s.lock);
    s.stop = true;
  }
  s.abortRead.store(true);
  s.wake.notify_all();
}

// Joins the stopped thread when it has ended, detaches it otherwise.
void JoinOrAbandon(Stream& s) {
  bool ended = false;
  {
    std::lock_guard guard(s.lock);
    ended = s.finished.load();
    if (!ended) s.abandoned = true;
  }
  if (ended) s.thread.join();
  else s.thread.detach();
}

bool InSync(Stream& s) {
  std::lock_guard guard(s.lock);
  return s.inSync;
}

// Stops the decoder threads and joins them, waiting kAudioStopWaitMs for
// all of them together. A thread still held in a read then is detached: it
// owns its stream, starts no sync once stopped, and ends when the read
// returns. A sync that is running is waited for to its end, since it may
// use what its caller is about to free; on the GUI thread the wait serves
// the queue the sync may wait on. Not on one of those threads.
void StopAndJoin(const std::vector<std::shared_ptr<Stream>>& streams) {
  for (const auto& s : streams) Stop(*s);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kAudioStopWaitMs);
  WaitFor([&] {
    const bool late = std::chrono::steady_clock::now() >= deadline;
    for (const auto& s : streams)
      if (!s->finished.load() && (!late || InSync(*s))) return false;
    return true;
  });
  for (const auto& s : streams)
    if (s->thread.joinable()) JoinOrAbandon(*s);
}

// --- Recording -----------------------------------------------------------------

struct Capture {
  SDL_AudioDeviceID device = 0;
  std::string name;  // empty: the default device
  bool useDefault = true;
  int32_t frequency = 0;
  int32_t channels = 0;
  AudioHandle handle = 0;
  // Offline: no device; RecordInit marks it open.
  bool offline = false;
  bool offlineOpen = false;
  // Read by the capture callback.
  std::atomic<AudioRecordProc> proc{nullptr};
  std::atomic<void*> user{nullptr};
  std::atomic<AudioHandle> callbackHandle{0};
  std::atomic<bool> active{false};
  std::atomic<bool> stopping{false};
  std::atomic<int> inCallback{0};
};

void SDLCALL CaptureCallback(void* userdata, Uint8* bytes, int length) {
  Capture& c = *static_cast<Capture*>(userdata);
  c.inCallback.fetch_add(1);
  if (c.active.load()) {
    const AudioRecordProc proc = c.proc.load();
    void* user = c.user.load();
    const AudioHandle handle = c.callbackHandle.load();
    const int block = kRecordBlockFrames * 2 * std::max(c.channels, 1);
    for (int at = 0; at < length && c.active.load(); at += block) {
      const int size = std::min(block, length - at);
      if (!proc(handle, bytes + at, static_cast<uint32_t>(size), user)) c.active.store(false);
    }
  }
  c.inCallback.fetch_sub(1);
  if (c.stopping.load()) WakeGuiThreadWaiters();
}

bool OpenCapture(Capture& c, int32_t frequency, int32_t channels) {
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(channels);
  want.samples = kRecordBlockFrames;
  want.callback = &CaptureCallback;
  want.userdata = &c;
  c.channels = channels;
  c.frequency = frequency;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts whatever the device gives into exactly
  // this format, so the blocks are what the callback was promised.
  c.device = SDL_OpenAudioDevice(c.useDefault ? nullptr : c.name.c_str(), 1, &want, &have, 0);
  return c.device != 0;
}
}  // namespace

// --- The engine --------------------------------------------------------------

struct AudioEngine::Impl {
  std::mutex lock;  // every control call; never the mixer or capture
  bool sdlUp = false;
  SDL_AudioDeviceID output = 0;
  int32_t outputRate = 0;
  uint32_t serial = 0;

  // The mixer reads `live`; control calls own the streams through `owned`.
  std::array<std::atomic<Stream*>, kMaxStreams> live{};
  std::array<std::shared_ptr<Stream>, kMaxStreams> owned;
  // Streams freed from their own sync: their threads end by themselves and
  // are joined later.
  std::vector<std::shared_ptr<Stream>> retired;

  Capture capture;

  // Under lock.
  std::string defaultOutputName;
  std::string defaultCaptureName;
  // Read by the mixer; changed under SDL's device lock while the output is
  // open.
  std::atomic<OutputTap> tap{nullptr};
  std::atomic<void*> tapUser{nullptr};
  std::atomic<int32_t> tapRate{0};

  AudioHandle NextHandle(AudioHandle tag) {
    serial = (serial + 1) & kSerialMask;
    if (serial == 0) serial = 1;
    return tag | serial;
  }
  int FindStream(AudioHandle handle) {
    if ((handle & ~kSerialMask) != kStreamTag) return -1;
    for (int i = 0; i < kMaxStreams; ++i)
      if (owned[i] && owned[i]->handle == handle) return i;
    return -1;
  }
  // Caller holds lock; the mixer is not using any stream of the result when
  // this returns.
  std::shared_ptr<Stream> Unlink(int slot) {
    live[slot].store(nullptr);
    if (output) {
      // The callback runs under SDL's device lock: once it is ours, no mix
      // that might have seen the stream is still running.
      SDL_LockAudioDevice(output);
      SDL_UnlockAudioDevice(output);
    }
    return std::move(owned[slot]);
  }
  // Caller holds lock.
  std::vector<std::shared_ptr<Stream>> TakeFinishedRetired() {
    std::vector<std::shared_ptr<Stream>> done;
    for (auto it = retired.begin(); it != retired.end();) {
      if ((*it)->finished.load()) {
        done.push_back(std::move(*it));
        it = retired.erase(it);
      } else {
        ++it;
      }
    }
    return done;
  }

  static void SDLCALL Mix(void* userdata, Uint8* bytes, int length);
};

void SDLCALL AudioEngine::Impl::Mix(void* userdata, Uint8* bytes, int length) {
  Impl& e = *static_cast<Impl*>(userdata);
  float* out = reinterpret_cast<float*>(bytes);
  const uint64_t frames = static_cast<uint64_t>(length) / (2 * sizeof(float));
  std::memset(bytes, 0, static_cast<size_t>(length));
  for (auto& slot : e.live)
    if (Stream* s = slot.load(std::memory_order_acquire)) s->MixInto(out, frames);
  for (uint64_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
  if (OutputTap tap = e.tap.load(std::memory_order_acquire))
    tap(out, static_cast<uint32_t>(frames), e.tapRate.load(std::memory_order_relaxed),
        e.tapUser.load(std::memory_order_relaxed));
}

AudioEngine::AudioEngine() : impl_(std::make_unique<Impl>()) {}

AudioEngine::~AudioEngine() { Shutdown(); }

bool AudioEngine::Init(int32_t device, int32_t frequency) {
  std::lock_guard guard(impl_->lock);
  Impl& e = *impl_;
  if (e.output) return Fail(AudioError::AlreadyInitialised);
  if (device == 0 || device < -1) return Fail(AudioError::Device);
  if (!BringUpSdlAudio(e.sdlUp)) return Fail(AudioError::Device);
  const char* name = nullptr;
  if (!DeviceName(device, false, name)) return Fail(AudioError::Device);
  if (device == -1 && !e.defaultOutputName.empty()) name = e.defaultOutputName.c_str();
  SDL_AudioSpec want{};
  want.freq = frequency > 0 ? frequency : kDefaultFrequency;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kOutputBufferFrames;
  want.callback = &Impl::Mix;
  want.userdata = &e;
  SDL_AudioSpec have{};
  e.output = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!e.output) return Fail(AudioError::Device);
  e.outputRate = have.freq;
  e.tapRate.store(have.freq);
  SDL_PauseAudioDevice(e.output, 0);
  Succeed();
  return true;
}

bool AudioEngine::Start() {
  std::lock_guard guard(impl_->lock);
  if (!impl_->output) return Fail(AudioError::NotInitialised);
  SDL_PauseAudioDevice(impl_->output, 0);
  Succeed();
  return true;
}

bool AudioEngine::IsInitialised() {
  std::lock_guard guard(impl_->lock);
  return impl_->output != 0;
}

int32_t AudioEngine::OutputFrequency() {
  std::lock_guard guard(impl_->lock);
  return impl_->output ? impl_->outputRate : 0;
}

AudioHandle AudioEngine::CreateFileStream(const std::string& path) {
  Impl& e = *impl_;
  int32_t rate = 0;
  std::vector<std::shared_ptr<Stream>> done;
  {
    std::lock_guard guard(e.lock);
    if (!e.output) return Fail(AudioError::NotInitialised), 0;
    rate = e.outputRate;
    done = e.TakeFinishedRetired();
  }
  StopAndJoin(done);

  std::shared_ptr<Stream> stream;
  try {
    stream = std::make_shared<Stream>();
    stream->ring.reset(new float[kRingFrames * 2]);
    stream->path = path;
  } catch (const std::bad_alloc&) {
    return Fail(AudioError::Memory), 0;
  }
  stream->rate = rate;
  try {
    stream->thread = std::thread([stream] { stream->Run(); });
  } catch (const std::system_error&) {
    return Fail(AudioError::Memory), 0;
  }

  // Probing and the first decode run on the stream's thread, outside the
  // lock: a slow file must not hold up syncs that call the engine, and a
  // file that does not answer holds the caller no longer than the wait.
  Stream::OpenState open = Stream::OpenState::Opening;
  AudioError refusal = AudioError::Ok;
  {
    std::unique_lock guard(stream->lock);
    stream->wake.wait_for(guard, std::chrono::milliseconds(kAudioOpenWaitMs),
                          [&] { return stream->open != Stream::OpenState::Opening; });
    open = stream->open;
    refusal = stream->refusal;
  }
  if (open == Stream::OpenState::Refused) {
    StopAndJoin({stream});  // it has ended, or is about to
    return Fail(refusal), 0;
  }
  if (open == Stream::OpenState::Opening) {
    // Held in a read already waited for: left to it at once.
    Stop(*stream);
    JoinOrAbandon(*stream);
    return Fail(AudioError::FileOpen, "the file does not answer (nothing read in " +
                                          std::to_string(kAudioOpenWaitMs / 1000) + " s)"),
           0;
  }

  AudioError error = AudioError::Ok;
  {
    std::lock_guard guard(e.lock);
    int slot = -1;
    // Shut down (or re-initialised at another rate) meanwhile.
    if (!e.output || e.outputRate != rate) {
      error = AudioError::NotInitialised;
    } else {
      for (int i = 0; i < kMaxStreams && slot < 0; ++i)
        if (!e.owned[i]) slot = i;
      if (slot < 0) error = AudioError::Memory;
    }
    if (error == AudioError::Ok) {
      {
        // The thread reads it for its sync.
        std::lock_guard streamGuard(stream->lock);
        stream->handle = e.NextHandle(kStreamTag);
      }
      e.owned[slot] = stream;
      e.live[slot].store(stream.get(), std::memory_order_release);
    }
  }
  if (error != AudioError::Ok) {
    StopAndJoin({stream});
    return Fail(error), 0;
  }
  Succeed();
  return stream->handle;
}

bool AudioEngine::FreeStream(AudioHandle handle) {
  Impl& e = *impl_;
  std::shared_ptr<Stream> stream;
  {
    std::lock_guard guard(e.lock);
    const int slot = e.FindStream(handle);
    if (slot < 0) return Fail(AudioError::Handle);
    stream = e.Unlink(slot);
    if (stream->thread.get_id() == std::this_thread::get_id()) {
      // Freed from its own sync: the thread ends when the sync returns.
      {
        std::lock_guard streamGuard(stream->lock);
        stream->stop = true;
        stream->syncProc = nullptr;
      }
      e.retired.push_back(std::move(stream));
      Succeed();
      return true;
    }
  }
  StopAndJoin({stream});
  Succeed();
  return true;
}

bool AudioEngine::Play(AudioHandle handle, bool restart) {
  std::lock_guard guard(impl_->lock);
  const int slot = impl_->FindStream(handle);
  if (slot < 0) return Fail(AudioError::Handle);
  Stream& s = *impl_->owned[slot];
  {
    std::lock_guard streamGuard(s.lock);
    if (restart || s.atEnd) {
      s.atEnd = false;
      // Raised before `playing`: the mixer never plays the old position
      // once the restart is asked for.
      s.seekRequest.fetch_add(1, std::memory_order_release);
    }
    s.playing.store(true, std::memory_order_release);
  }
  s.wake.notify_all();
  Succeed();
  return true;
}

bool AudioEngine::IsPlaying(AudioHandle handle) {
  std::lock_guard guard(impl_->lock);
  const int slot = impl_->FindStream(handle);
  if (slot < 0) return Fail(AudioError::Handle);
  Succeed();
  return impl_->owned[slot]->playing.load();
}

AudioHandle AudioEngine::SetEndSync(AudioHandle handle, AudioSyncProc proc, void* user) {
  std::lock_guard guard(impl_->lock);
  const int slot = impl_->FindStream(handle);
  if (slot < 0) return Fail(AudioError::Handle), 0;
  if (!proc) return Fail(AudioError::Unknown), 0;
  Stream& s = *impl_->owned[slot];
  const AudioHandle sync = impl_->NextHandle(kSyncTag);
  std::lock_guard streamGuard(s.lock);
  s.syncProc = proc;
  s.syncUser = user;
  s.syncHandle = sync;
  Succeed();
  return sync;
}

bool AudioEngine::RemoveSync(AudioHandle handle, AudioHandle sync) {
  std::lock_guard guard(impl_->lock);
  const int slot = impl_->FindStream(handle);
  if (slot < 0) return Fail(AudioError::Handle);
  Stream& s = *impl_->owned[slot];
  std::lock_guard streamGuard(s.lock);
  if (sync == 0 || s.syncHandle != sync) return Fail(AudioError::Handle);
  s.syncProc = nullptr;
  s.syncUser = nullptr;
  s.syncHandle = 0;
  Succeed();
  return true;
}

bool AudioEngine::RecordInit(int32_t device) {
  std::lock_guard guard(impl_->lock);
  Impl& e = *impl_;
  Capture& c = e.capture;
  if (c.device || c.offlineOpen) return Fail(AudioError::AlreadyInitialised);
  if (device < -1) return Fail(AudioError::Device);
  if (c.offline) {
    c.offlineOpen = true;
    Succeed();
    return true;
  }
  if (!BringUpSdlAudio(e.sdlUp)) return Fail(AudioError::Device);
  const char* name = nullptr;
  if (!DeviceName(device, true, name)) return Fail(AudioError::Device);
  if (device <= 0 && !e.defaultCaptureName.empty()) name = e.defaultCaptureName.c_str();
  c.useDefault = name == nullptr;
  c.name = name ? name : "";
  // Opened now, paused, so that a machine without a microphone fails here;
  // a paused capture device reads nothing.
  if (!OpenCapture(c, kDefaultFrequency, 1)) return Fail(AudioError::Device);
  Succeed();
  return true;
}

AudioHandle AudioEngine::RecordStart(int32_t frequency, int32_t channels, AudioRecordProc proc,
                                     void* user) {
  std::lock_guard guard(impl_->lock);
  Impl& e = *impl_;
  Capture& c = e.capture;
  if (!c.device && !c.offlineOpen) return Fail(AudioError::NotInitialised), 0;
  if (c.active.load() || c.inCallback.load() > 0) return Fail(AudioError::AlreadyInitialised), 0;
  if (!proc || frequency < 1000 || frequency > 384000 || channels < 1 || channels > 8)
    return Fail(AudioError::Format), 0;
  if (c.offlineOpen) {
    c.frequency = frequency;
    c.channels = channels;
    c.handle = e.NextHandle(kRecordTag);
    c.proc.store(proc);
    c.user.store(user);
    c.callbackHandle.store(c.handle);
    c.stopping.store(false);
    c.active.store(true);
    Succeed();
    return c.handle;
  }
  if (frequency != c.frequency || channels != c.channels) {
    SDL_CloseAudioDevice(c.device);
    c.device = 0;
    if (!OpenCapture(c, frequency, channels)) return Fail(AudioError::Device), 0;
  }
  c.handle = e.NextHandle(kRecordTag);
  SDL_LockAudioDevice(c.device);
  c.proc.store(proc);
  c.user.store(user);
  c.callbackHandle.store(c.handle);
  c.stopping.store(false);
  c.active.store(true);
  SDL_UnlockAudioDevice(c.device);
  SDL_PauseAudioDevice(c.device, 0);
  Succeed();
  return c.handle;
}

bool AudioEngine::RecordStop(AudioHandle handle) {
  Impl& e = *impl_;
  Capture& c = e.capture;
  {
    std::lock_guard guard(e.lock);
    if ((!c.device && !c.offlineOpen) || handle == 0 || handle != c.handle)
      return Fail(AudioError::Handle);
    c.handle = 0;
    c.stopping.store(true);
    c.active.store(false);
  }
  // A block being handed out is waited for outside the lock: its chain may
  // call the engine.
  WaitFor([&] { return c.inCallback.load() == 0; });
  std::lock_guard guard(e.lock);
  if (c.device) SDL_PauseAudioDevice(c.device, 1);
  c.stopping.store(false);
  Succeed();
  return true;
}

void AudioEngine::Shutdown() {
  Impl& e = *impl_;
  Capture& c = e.capture;
  std::vector<std::shared_ptr<Stream>> streams;
  {
    std::lock_guard guard(e.lock);
    for (int i = 0; i < kMaxStreams; ++i)
      if (e.owned[i]) streams.push_back(e.Unlink(i));
    for (auto& s : e.retired) streams.push_back(std::move(s));
    e.retired.clear();
    c.handle = 0;
    c.stopping.store(true);
    c.active.store(false);
  }
  StopAndJoin(streams);
  WaitFor([&] { return c.inCallback.load() == 0; });

  std::lock_guard guard(e.lock);
  if (c.device) SDL_CloseAudioDevice(c.device);
  c.device = 0;
  c.offline = false;
  c.offlineOpen = false;
  c.frequency = 0;
  c.channels = 0;
  c.stopping.store(false);
  if (e.output) SDL_CloseAudioDevice(e.output);
  e.output = 0;
  e.outputRate = 0;
  if (e.sdlUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  e.sdlUp = false;
}

void AudioEngine::UseOfflineCapture() {
  std::lock_guard guard(impl_->lock);
  impl_->capture.offline = true;
}

bool AudioEngine::FeedRecording(const void* data, uint32_t length) {
  Capture& c = impl_->capture;
  {
    std::lock_guard guard(impl_->lock);
    if (!c.offlineOpen || !c.active.load()) return false;
    c.inCallback.fetch_add(1);
  }
  // Outside the lock, as SDL's capture thread calls it: the chain behind
  // the callback may call the engine.
  if (c.active.load() && !c.proc.load()(c.callbackHandle.load(), data, length, c.user.load()))
    c.active.store(false);
  c.inCallback.fetch_sub(1);
  if (c.stopping.load()) WakeGuiThreadWaiters();
  return true;
}

bool AudioEngine::RecordingFormat(int32_t* frequency, int32_t* channels) {
  std::lock_guard guard(impl_->lock);
  const Capture& c = impl_->capture;
  if (!c.active.load() || (!c.device && !c.offlineOpen)) return false;
  if (frequency) *frequency = c.frequency;
  if (channels) *channels = c.channels;
  return true;
}

void AudioEngine::SetDefaultDeviceNames(const std::string& output, const std::string& capture) {
  std::lock_guard guard(impl_->lock);
  impl_->defaultOutputName = output;
  impl_->defaultCaptureName = capture;
}

void AudioEngine::SetOutputTap(OutputTap tap, void* user) {
  std::lock_guard guard(impl_->lock);
  Impl& e = *impl_;
  // The mixer runs under SDL's device lock: once that is ours no block is
  // being handed to the old tap.
  if (e.output) SDL_LockAudioDevice(e.output);
  e.tapUser.store(user, std::memory_order_relaxed);
  e.tap.store(tap, std::memory_order_release);
  if (e.output) SDL_UnlockAudioDevice(e.output);
}

AudioEngine& Audio() {
  static AudioEngine engine;
  static std::once_flag registered;
  std::call_once(registered, [] { AtProgramEnd([] { engine.Shutdown(); }); });
  return engine;
}
