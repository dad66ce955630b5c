#include "platform/recorder/show_recorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio_engine.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/window_overlays.h"
#include "platform/pixels/cpu_features.h"
#include "platform/recorder/picture_to_yuv.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kPoolFrames = 4;
// Offline frames are filled while others are encoded; a few of them let the
// frame chain and the encoder's threads each go on through the other's
// slower frames. At 8K a frame's planes are 50 MB, and the encoder keeps
// frames of its own.
constexpr int kOfflinePoolFrames = 4;
constexpr uint64_t kRingFrames = uint64_t(1) << 18;  // about 6 s of stereo at 44.1 kHz
constexpr int kMaxWidth = 3840;
constexpr int kMaxHeight = 2160;
constexpr int kMaxOfflineWidth = 7680;
constexpr int kMaxOfflineHeight = 4320;
// x264's quantizer for every frame of a render (key frames get x264's
// usual step finer).
constexpr const char* kRenderQuantizer = "18";

struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct Frame {
  // The picture in the encoder's planes and size, made as it is copied:
  // a third of the bytes of the window's pixels for the encoder to read.
  std::unique_ptr<AVFrame, FrameFree> planes;
  // The window's size when it was copied.
  int width = 0;
  int height = 0;
  int64_t index = 0;
  // Offline: the music that plays while the frame shows.
  std::vector<float> music;
};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Cuts a fragmented MP4 whose writing stopped part-way back to its last
// whole fragment (a moof box and the mdat after it, both entirely in the
// file), so that it plays to there and a player meets no torn box at its
// end. False, leaving the file as it is, when no whole fragment is there.
bool CutToWholeFragments(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  uint64_t keep = 0;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    const uint64_t length = uint64_t(info.st_size);
    bool header = false;    // the moov box, which names the streams
    bool fragment = false;  // a moof box waiting for its mdat
    uint64_t at = 0;
    unsigned char head[16];
    while (at + 8 <= length && ::pread(fd, head, 16, off_t(at)) >= 8) {
      uint64_t size = 0;
      for (int i = 0; i < 4; ++i) size = size << 8 | head[i];
      if (size == 1) {  // a 64-bit size follows the type
        if (at + 16 > length) break;
        size = 0;
        for (int i = 8; i < 16; ++i) size = size << 8 | head[i];
      }
      if (size < 8 || size > length - at) break;  // torn, or to the end
      const std::string type(reinterpret_cast<const char*>(head + 4), 4);
      if (type == "moov") header = true;
      else if (type == "moof") fragment = header;
      else if (type == "mdat" && fragment) {
        keep = at + size;
        fragment = false;
      }
      at += size;
    }
  }
  const bool cut = keep > 0 && ::ftruncate(fd, off_t(keep)) == 0;
  ::close(fd);
  return cut;
}
}  // namespace

struct TShowRecorder::Impl {
  std::string path;
  int fps = 30;
  int32_t handle = 0;

  AVFormatContext* format = nullptr;
  const AVCodec* videoCodec = nullptr;
  const AVCodec* audioCodec = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  // Sampler (offline: the thread that adds frames) only: the scaler for a
  // window of another size than the recording, and the copy of the window
  // that the overlays are painted over when there are any.
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> scratch;
  AVFrame* audioFrame = nullptr;
  AVPacket* packet = nullptr;
  bool created = false;  // the file was created by Start
  bool regular = false;  // and is a regular file, which may be removed
  bool headerWritten = false;
  std::atomic<bool> failed{false};
  std::function<void(const std::string&, bool)> onFailure;

  // Frames: the sampler takes free ones, the encoder gives them back.
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::unique_ptr<Frame>> pool;
  std::vector<Frame*> spare;  // under lock
  std::deque<Frame*> queue;   // under lock
  bool stopSampler = false;   // under lock
  bool stopEncoder = false;   // under lock
  std::string error;          // under lock

  // Music: the tap writes, the encoder thread reads.
  std::unique_ptr<float[]> ring;
  std::atomic<uint64_t> ringWrite{0};
  std::atomic<uint64_t> ringRead{0};
  std::atomic<int32_t> tapRate{0};

  // Encoder thread only.
  int audioRate = 44100;
  int64_t audioWritten = 0;  // frames given to the encoder, silence included
  std::vector<float> pending;

  std::atomic<int64_t> ticks{0};
  std::atomic<int64_t> written{0};
  std::atomic<int64_t> dropped{0};

  std::thread sampler;
  std::thread encoder;
  bool started = false;
  bool finished = false;
  bool offline = false;
  int maxWidth = kMaxWidth;
  int maxHeight = kMaxHeight;
  std::mutex finishLock;

  static void Tap(const float* samples, uint32_t frames, int32_t rate, void* user);
  void Sample();
  // Copies what window `handle` shows, the child windows over it, into
  // `f`'s planes. False when the window is gone; `f` then has no size.
  bool CopyWindow(Frame& f);
  // `pixels` (the window's size, 32-bit) into `f`'s planes.
  bool ToPlanes(Frame& f, const uint8_t* pixels, size_t stride);
  void Encode();
  // Makes `frames` frame buffers, creates the file and opens the encoders
  // for `width` x `height`; a failure is left in `error`.
  void CreateFile(int frames, int width, int height);
  bool Setup(int width, int height);
  // The container is MP4 (or QuickTime), written in fragments.
  bool Fragmented() const {
    const char* name = format->oformat->name;
    return std::strcmp(name, "mp4") == 0 || std::strcmp(name, "mov") == 0;
  }
  bool EncodeVideo(const Frame& f);
  bool PumpAudio(int64_t videoFrames, bool final);
  bool SendAudio(const float* samples, int64_t frames);
  bool FlushAudio();
  bool Drain(AVCodecContext* ctx, AVStream* stream);
  // Writes the file's end, closes it and removes it when the end could not
  // be written; answers whether it was removed. Encoder thread.
  bool EndFile();
  void Fail(const std::string& what) {
    std::lock_guard guard(lock);
    if (error.empty()) error = what;
    failed = true;
  }
  // What went wrong with an encoding step: the file's own write error
  // (a full disk) when there is one, else `what`.
  std::string Reason(const std::string& what) const {
    if (format && format->pb && format->pb->error < 0)
      return "cannot write " + path + ": " + AvError(format->pb->error);
    return what;
  }
  void Release();
};

void TShowRecorder::Impl::Tap(const float* samples, uint32_t frames, int32_t rate, void* user) {
  Impl& r = *static_cast<Impl*>(user);
  r.tapRate.store(rate, std::memory_order_relaxed);
  const uint64_t w = r.ringWrite.load(std::memory_order_relaxed);
  const uint64_t used = w - r.ringRead.load(std::memory_order_acquire);
  // A full ring drops the newest block: the encoder takes the rest in order.
  if (frames > kRingFrames - used) return;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t at = ((w + i) & (kRingFrames - 1)) * 2;
    r.ring[at] = samples[2 * i];
    r.ring[at + 1] = samples[2 * i + 1];
  }
  r.ringWrite.store(w + frames, std::memory_order_release);
}

TShowRecorder::TShowRecorder() : impl_(std::make_unique<Impl>()) {}

TShowRecorder::~TShowRecorder() {
  Finish();
  impl_->Release();
}

void TShowRecorder::Impl::Release() {
  sws_freeContext(scaler);
  scaler = nullptr;
  std::vector<uint8_t>().swap(scratch);
  av_frame_free(&audioFrame);
  av_packet_free(&packet);
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  if (format) {
    if (format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
  }
}

bool TShowRecorder::Open(const std::string& path, int fps, std::string* error) {
  Impl& r = *impl_;
  auto fail = [&](const std::string& why) {
    r.Release();
    if (error) *error = why;
    return false;
  };
  if (r.format || r.started) return fail("the recorder is already open");
  if (fps < 1 || fps > 120) return fail("the frame rate must be from 1 to 120");
  r.path = path;
  r.fps = fps;
  // The encoders report every setting at the info level; a recording run
  // keeps warnings and errors only.
  if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
  if (avformat_alloc_output_context2(&r.format, nullptr, nullptr, path.c_str()) < 0 || !r.format)
    return fail("cannot record into " + path + ": unknown file type");
  // libx264 is what Debian's libavcodec carries; the others keep a build
  // without it recording.
  r.videoCodec = avcodec_find_encoder_by_name("libx264");
  if (!r.videoCodec) r.videoCodec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!r.videoCodec) r.videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  r.audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!r.videoCodec || !r.audioCodec) return fail("FFmpeg has no H.264 or AAC encoder here");
  // The file itself is created at Start: a program that ends before its
  // windows come up leaves a file of the same name as it was.
  // An existing file is written over where it may be written (a device such
  // as /dev/full included); a new one needs a folder to be made in.
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const auto status = std::filesystem::status(path, ec);
  int refused = 0;  // errno's word for why the file cannot be made, 0 = it can
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) refused = EISDIR;
    else if (access(path.c_str(), W_OK) != 0) refused = errno;
  } else if (!std::filesystem::is_directory(folder, ec)) {
    refused = std::filesystem::exists(folder, ec) ? ENOTDIR : ENOENT;
  } else if (access(folder.c_str(), W_OK) != 0) {
    refused = errno;
  }
  if (refused) return fail("cannot create " + path + ": " + std::strerror(refused));
  r.packet = av_packet_alloc();
  r.audioFrame = av_frame_alloc();
  if (!r.packet || !r.audioFrame) return fail("out of memory");
  return true;
}

void TShowRecorder::Start(int32_t surfaceHandle) {
  Impl& r = *impl_;
  if (!r.format || r.started) return;
  r.started = true;
  r.handle = surfaceHandle;
  r.ring = std::make_unique<float[]>(kRingFrames * 2);
  const int32_t rate = Audio().OutputFrequency();
  r.audioRate = rate > 0 ? rate : 44100;
  // Opened here, once: it takes longer than the frame buffers would last
  // if the clock were already running.
  int32_t width = 0;
  int32_t height = 0;
  // The screen's size: the output window is shown maximised, and becomes
  // so only some time after it is first shown.
  if (!SurfaceSize(0, &width, &height) || width <= 0 || height <= 0)
    SurfaceSize(surfaceHandle, &width, &height);
  if (width > kMaxWidth || height > kMaxHeight) {
    const double scale = std::min(double(kMaxWidth) / width, double(kMaxHeight) / height);
    width = static_cast<int32_t>(width * scale);
    height = static_cast<int32_t>(height * scale);
  }
  r.CreateFile(kPoolFrames, width, height);
  Audio().SetOutputTap(&Impl::Tap, &r);
  r.encoder = std::thread([&r] { r.Encode(); });
  r.sampler = std::thread([&r] { r.Sample(); });
}

void TShowRecorder::Impl::CreateFile(int frames, int width, int height) {
  for (int i = 0; i < frames; ++i) {
    pool.push_back(std::make_unique<Frame>());
    spare.push_back(pool.back().get());
  }
  // Through the file protocol by name: a colon in the path ("take:1.mkv")
  // would otherwise be read as the name of a protocol.
  const int opened = avio_open(&format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
  created = opened >= 0;
  struct stat info;
  regular = created && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (opened < 0) Fail("cannot create " + path + ": " + AvError(opened));
  else if (!Setup(width, height)) Fail(Reason("the encoders would not open"));
}

void TShowRecorder::Finish() {
  Impl& r = *impl_;
  std::lock_guard once(r.finishLock);
  if (r.finished || !r.format) return;
  r.finished = true;
  if (!r.started) {
    r.Release();
    return;
  }
  {
    std::lock_guard guard(r.lock);
    r.stopSampler = true;
  }
  r.wake.notify_all();
  if (r.sampler.joinable()) r.sampler.join();
  if (!r.offline) Audio().SetOutputTap(nullptr, nullptr);
  {
    std::lock_guard guard(r.lock);
    r.stopEncoder = true;
  }
  r.wake.notify_all();
  r.encoder.join();
  r.Release();
}

void TShowRecorder::SetFailureCallback(std::function<void(const std::string&, bool)> callback) {
  impl_->onFailure = std::move(callback);
}

int64_t TShowRecorder::FramesWritten() const { return impl_->written.load(); }
int64_t TShowRecorder::FramesDropped() const { return impl_->dropped.load(); }
int64_t TShowRecorder::FramesAsked() const { return impl_->ticks.load(); }
std::string TShowRecorder::VideoEncoderName() const {
  return impl_->videoCodec ? impl_->videoCodec->name : "";
}
std::string TShowRecorder::Error() const {
  std::lock_guard guard(impl_->lock);
  return impl_->error;
}

void TShowRecorder::Impl::Sample() {
  std::unique_lock guard(lock);
  const Clock::time_point start = Clock::now();
  const auto period = std::chrono::duration<double>(1.0 / fps);
  int64_t n = 0;
  for (;;) {
    const auto due = start + std::chrono::duration_cast<Clock::duration>(period * double(n));
    if (wake.wait_until(guard, due, [&] { return stopSampler; })) break;
    Frame* f = nullptr;
    if (!spare.empty()) {
      f = spare.back();
      spare.pop_back();
    }
    guard.unlock();
    bool queued = false;
    bool gone = false;
    if (f) {
      f->index = n;
      gone = !CopyWindow(*f);
      queued = !gone && f->width > 0 && f->height > 0;
    }
    guard.lock();
    if (queued) {
      queue.push_back(f);
      wake.notify_all();
    } else {
      if (f) spare.push_back(f);
      // The window was destroyed (the program is ending): the show is over.
      if (gone) break;
      dropped.fetch_add(1);
    }
    ticks.store(++n);
  }
}

bool TShowRecorder::Impl::CopyWindow(Frame& f) {
  f.width = f.height = 0;
  // The encoders did not open (the error is said): nothing to copy for.
  if (!headerWritten) return true;
  if (!f.planes) {
    AVFrame* made = av_frame_alloc();
    if (!made) return false;
    f.planes.reset(made);
    made->format = video->pix_fmt;
    made->width = video->width;
    made->height = video->height;
    if (av_frame_get_buffer(made, 0) < 0) {
      f.planes.reset();
      return false;
    }
  }
  // The encoder lets go of a picture once it has taken it in: this copies
  // only if it still held on.
  if (av_frame_make_writable(f.planes.get()) < 0) return false;
  bool converted = false;
  bool overlaid = false;
  Frame* target = &f;
  const bool alive = WithSurface(handle, [&](TBitmap& surface) {
    target->width = surface.Width();
    target->height = surface.Height();
    if (target->width <= 0 || target->height <= 0) return;
    // Most frames: nothing over the picture, which goes into the planes
    // straight from the surface.
    overlaid = OverlaysShown(handle, target->width, target->height);
    if (!overlaid) {
      converted = ToPlanes(*target, surface.Row(0), size_t(surface.Stride()));
      return;
    }
    const size_t rowBytes = size_t(target->width) * 4;
    scratch.resize(rowBytes * size_t(target->height));
    for (int y = 0; y < target->height; ++y)
      std::memcpy(scratch.data() + rowBytes * size_t(y), surface.Row(y), rowBytes);
  });
  if (!alive) return false;
  if (overlaid) {
    // The tag labels and any other child window over the picture.
    PaintOverlays(handle, scratch.data(), f.width, f.height, size_t(f.width) * 4);
    converted = ToPlanes(f, scratch.data(), size_t(f.width) * 4);
  }
  // A picture that could not be made is no picture.
  if (!converted) f.width = f.height = 0;
  return true;
}

bool TShowRecorder::Impl::ToPlanes(Frame& f, const uint8_t* pixels, size_t stride) {
  AVFrame* out = f.planes.get();
  if (f.width == out->width && f.height == out->height)
    return BgraToYuv420(pixels, int(stride), f.width, f.height, out->data, out->linesize);
  // A window of another size than the recording (not yet maximised, or of
  // an odd size): scaled to it.
  scaler = sws_getCachedContext(scaler, f.width, f.height, AV_PIX_FMT_BGR0, out->width, out->height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler) return false;
  const uint8_t* src[1] = {pixels};
  const int srcStride[1] = {int(stride)};
  return sws_scale(scaler, src, srcStride, 0, f.height, out->data, out->linesize) > 0;
}

bool TShowRecorder::StartOffline(int width, int height, int audioRate) {
  Impl& r = *impl_;
  if (!r.format || r.started) return false;
  r.started = true;
  r.offline = true;
  r.maxWidth = kMaxOfflineWidth;
  r.maxHeight = kMaxOfflineHeight;
  r.audioRate = audioRate > 0 ? audioRate : 44100;
  r.CreateFile(kOfflinePoolFrames, width, height);
  r.encoder = std::thread([&r] { r.Encode(); });
  return !r.failed;
}

bool TShowRecorder::AddFrame(int32_t surfaceHandle, const float* music, int64_t musicFrames) {
  Impl& r = *impl_;
  if (!r.offline || r.finished) return false;
  std::unique_lock guard(r.lock);
  // Offline nothing is dropped: the render waits for the encoder instead.
  r.wake.wait(guard, [&] { return r.failed || !r.spare.empty(); });
  if (r.failed) return false;
  Frame* f = r.spare.back();
  r.spare.pop_back();
  guard.unlock();
  r.handle = surfaceHandle;
  const bool alive = r.CopyWindow(*f);
  f->music.assign(music, music + std::max<int64_t>(musicFrames, 0) * 2);
  guard.lock();
  if (!alive || f->width <= 0 || f->height <= 0) {
    r.spare.push_back(f);
    return false;
  }
  f->index = r.ticks.load();
  r.ticks.store(f->index + 1);
  r.queue.push_back(f);
  r.wake.notify_all();
  return true;
}

void TShowRecorder::Impl::Encode() {
  std::unique_lock guard(lock);
  while (!failed) {
    wake.wait(guard, [&] { return stopEncoder || !queue.empty(); });
    if (queue.empty()) break;
    Frame* f = queue.front();
    queue.pop_front();
    guard.unlock();
    const bool music = offline ? SendAudio(f->music.data(), int64_t(f->music.size() / 2))
                               : PumpAudio(f->index + 1, false);
    if (!EncodeVideo(*f) || !music) Fail(Reason("encoding failed"));
    else written.fetch_add(1);
    guard.lock();
    spare.push_back(f);
    // An offline recording waits for a spare frame.
    wake.notify_all();
  }
  // After an error nothing more is sampled: the show goes on unrecorded.
  if (failed) {
    stopSampler = true;
    wake.notify_all();
  }
  guard.unlock();
  const bool removed = EndFile();
  if (failed && onFailure) {
    std::string what;
    {
      std::lock_guard hold(lock);
      what = error;
    }
    onFailure(what, removed);
  }
}

bool TShowRecorder::Impl::EndFile() {
  if (!created) return false;
  bool finished = false;
  if (headerWritten) {
    if (!failed && !(offline ? FlushAudio() : PumpAudio(ticks.load(), true)))
      Fail(Reason("encoding failed"));
    // The ends of both encoders and of the file are written even after an
    // error, so that what was recorded plays.
    avcodec_send_frame(video, nullptr);
    Drain(video, videoStream);
    avcodec_send_frame(audio, nullptr);
    Drain(audio, audioStream);
    const int ended = av_write_trailer(format);
    if (ended < 0) Fail(Reason("cannot finish the file: " + AvError(ended)));
    finished = ended >= 0 && format->pb->error >= 0;
  }
  // Closing flushes what is still buffered: that can fail too.
  const int closed = avio_closep(&format->pb);
  if (closed < 0) Fail("cannot write " + path + ": " + AvError(closed));
  finished = finished && closed >= 0 && written.load() > 0;
  if (finished || !regular) return false;
  // A fragmented MP4 plays without its end: what was recorded before the
  // disk filled is kept, up to its last whole fragment.
  if (headerWritten && Fragmented() && CutToWholeFragments(path)) return false;
  // Without a header, without its end or without a single picture (the
  // program ended before the first frame came) the file may not play: no
  // file is better.
  std::remove(path.c_str());
  return true;
}

bool TShowRecorder::Impl::Setup(int width, int height) {
  width = std::clamp(width & ~1, 2, maxWidth);
  height = std::clamp(height & ~1, 2, maxHeight);
  const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;

  video = avcodec_alloc_context3(videoCodec);
  audio = avcodec_alloc_context3(audioCodec);
  if (!video || !audio) return false;
  video->width = width;
  video->height = height;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->time_base = AVRational{1, fps};
  video->framerate = AVRational{fps, 1};
  // An MP4 is written in fragments of about a second, each a picture group
  // that begins with a key frame: a run that is killed (or a power cut)
  // leaves a file that plays up to its last whole fragment, and the
  // muxer's index no longer grows with the length of the show.
  const bool fragmented = Fragmented();
  video->gop_size = fragmented ? fps : fps * 2;
  if (globalHeader) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (std::strcmp(videoCodec->name, "libx264") == 0) {
    av_opt_set(video->priv_data, "preset", "ultrafast", 0);
    // A render at a constant quantizer: the rate factor makes x264 analyse
    // a half-size copy of every frame, a fifth of a render's processor
    // time, and on the visualiser's frames quantizer 18 came out better
    // than rate factor 23 at 1920x1080 and 3840x2160 (SSIM, PSNR, the
    // worst frame) in a file no larger.
    // A recording keeps the rate factor, which spends fewer bits where the
    // picture is busy, as a camera's noise is.
    if (offline) av_opt_set(video->priv_data, "qp", kRenderQuantizer, 0);
    else av_opt_set(video->priv_data, "crf", "23", 0);
    // x264 picks its own vector paths: held to AVX2 and below with ours.
    // Its list replaces what it finds, so it is given only to a processor
    // that has AVX-512 (and so AVX2).
    if (Avx512SwitchedOff() && CpuOffersAvx512Bw())
      av_opt_set(video->priv_data, "x264-params", "asm=AVX2", 0);
  } else {
    video->bit_rate = 4000000;
  }
  if (avcodec_open2(video, videoCodec, nullptr) < 0) return false;

  audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio->sample_rate = audioRate;
  av_channel_layout_default(&audio->ch_layout, 2);
  audio->bit_rate = 160000;
  audio->time_base = AVRational{1, audioRate};
  if (globalHeader) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(audio, audioCodec, nullptr) < 0) return false;

  videoStream = avformat_new_stream(format, nullptr);
  audioStream = avformat_new_stream(format, nullptr);
  if (!videoStream || !audioStream) return false;
  videoStream->time_base = video->time_base;
  audioStream->time_base = audio->time_base;
  if (avcodec_parameters_from_context(videoStream->codecpar, video) < 0 ||
      avcodec_parameters_from_context(audioStream->codecpar, audio) < 0)
    return false;

  audioFrame->format = audio->sample_fmt;
  audioFrame->sample_rate = audioRate;
  audioFrame->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
  if (av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout) < 0) return false;
  if (av_frame_get_buffer(audioFrame, 0) < 0) return false;

  AVDictionary* options = nullptr;
  if (fragmented) {
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // Each fragment reaches the file as soon as it is complete, not when
    // the write buffer happens to fill.
    format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  }
  const int headed = avformat_write_header(format, &options);
  av_dict_free(&options);
  if (headed < 0) return false;
  headerWritten = true;
  return true;
}

bool TShowRecorder::Impl::Drain(AVCodecContext* ctx, AVStream* stream) {
  for (;;) {
    const int got = avcodec_receive_packet(ctx, packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
    packet->stream_index = stream->index;
    if (av_interleaved_write_frame(format, packet) < 0) return false;
  }
}

bool TShowRecorder::Impl::EncodeVideo(const Frame& f) {
  f.planes->pts = f.index;
  if (avcodec_send_frame(video, f.planes.get()) < 0) return false;
  return Drain(video, videoStream);
}

bool TShowRecorder::Impl::PumpAudio(int64_t videoFrames, bool final) {
  const int64_t target = videoFrames * audioRate / fps;
  const int64_t slack = audioRate / 5;
  uint64_t r = ringRead.load(std::memory_order_relaxed);
  const uint64_t w = ringWrite.load(std::memory_order_acquire);
  int64_t available = static_cast<int64_t>(w - r);
  // A rate other than the encoder's (the device was opened after the
  // recording started) cannot be mixed in: it is skipped.
  const int32_t rate = tapRate.load(std::memory_order_relaxed);
  if (rate != 0 && rate != audioRate) {
    ringRead.store(w, std::memory_order_release);
    available = 0;
    r = w;
  }
  // Music further ahead of the pictures than the slack (a device faster
  // than real time) loses its oldest part; what is ahead within the slack
  // waits in the ring for the next frame.
  const int64_t ahead = audioWritten + available - (target + slack);
  if (!final && ahead > 0) {
    r += static_cast<uint64_t>(ahead);
    available -= ahead;
  }
  const int64_t take = std::clamp<int64_t>(target - audioWritten, 0, available);
  std::vector<float> chunk(static_cast<size_t>(take) * 2);
  for (int64_t i = 0; i < take; ++i) {
    const uint64_t at = ((r + uint64_t(i)) & (kRingFrames - 1)) * 2;
    chunk[size_t(i) * 2] = ring[at];
    chunk[size_t(i) * 2 + 1] = ring[at + 1];
  }
  ringRead.store(final ? w : r + uint64_t(take), std::memory_order_release);
  // Missing music (no device, a late one) is silence.
  const int64_t floor = final ? target : target - slack;
  if (!SendAudio(chunk.data(), take)) return false;
  if (audioWritten < floor) {
    std::vector<float> silence(static_cast<size_t>(floor - audioWritten) * 2, 0.0f);
    if (!SendAudio(silence.data(), floor - audioWritten)) return false;
  }
  return final ? FlushAudio() : true;
}

bool TShowRecorder::Impl::SendAudio(const float* samples, int64_t frames) {
  pending.insert(pending.end(), samples, samples + frames * 2);
  audioWritten += frames;
  const int64_t size = audioFrame->nb_samples;
  size_t at = 0;
  while (pending.size() - at >= size_t(size) * 2) {
    if (av_frame_make_writable(audioFrame) < 0) return false;
    auto* left = reinterpret_cast<float*>(audioFrame->data[0]);
    auto* right = reinterpret_cast<float*>(audioFrame->data[1]);
    for (int64_t i = 0; i < size; ++i) {
      left[i] = pending[at + size_t(i) * 2];
      right[i] = pending[at + size_t(i) * 2 + 1];
    }
    at += size_t(size) * 2;
    audioFrame->pts = (audioWritten - int64_t((pending.size() - at) / 2)) - size;
    if (avcodec_send_frame(audio, audioFrame) < 0 || !Drain(audio, audioStream)) return false;
  }
  pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// The last, partial block goes out padded with silence.
bool TShowRecorder::Impl::FlushAudio() {
  if (pending.empty()) return true;
  const int64_t missing = audioFrame->nb_samples - int64_t(pending.size() / 2);
  std::vector<float> silence(size_t(missing) * 2, 0.0f);
  const int64_t before = audioWritten;
  if (!SendAudio(silence.data(), missing)) return false;
  audioWritten = before;
  return true;
}
