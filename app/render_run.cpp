#include "app/render_run.h"

#include <QAbstractButton>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <vector>

#include "app/cover_picture.h"
#include "app/headless_run.h"
#include "app/options.h"
#include "app/preset.h"
#include "app/run_inputs.h"
#include "elements/controls/button.h"
#include "elements/imaging/jpeg.h"
#include "elements/logic/hub.h"
#include "elements/logic/random.h"
#include "elements/logic/timer.h"
#include "elements/media/temp_file_stream.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/surface.h"
#include "platform/media_files/media_file.h"
#include "platform/process/end_request.h"
#include "platform/process/file_writer.h"
#include "platform/process/live_files.h"
#include "platform/process/program_end.h"
#include "platform/process/render_clock.h"
#include "platform/recorder/show_recorder.h"
#include "platform/video/video_player.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_window_scheme.h"
#include "schemes/video_source_scheme.h"

namespace {
using Clock = std::chrono::steady_clock;

// The hidden name a render writes under: "." NAME ".render-" six
// characters, then the target's extension.
bool IsHiddenRenderName(const std::string& name) {
  const size_t mark = name.rfind(".render-");
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark == 0) return false;
  const std::string rest = name.substr(mark + 8);  // XXXXXX.ext
  return rest.size() > 7 && rest[6] == '.' && rest.find('/') == std::string::npos &&
         (rest.substr(6) == ".mp4" || rest.substr(6) == ".mkv");
}

// The answers the file dialogs get while the render chooses the track and
// the clip as a person at the controls would.
std::deque<std::string>& DialogAnswers() {
  static std::deque<std::string> answers;
  return answers;
}

QAbstractButton* Button(TQVWin* control) {
  return static_cast<QAbstractButton*>(control->Control());
}

void ClickWithAnswer(TQVWin* button, const std::string& path) {
  DialogAnswers().push_back(path);
  Button(button)->click();
  DialogAnswers().clear();
}

std::string Clock2(double seconds) {
  const long s = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// One line on a terminal, rewritten in place; plain lines now and then
// otherwise, so that a log stays readable.
class TProgress {
 public:
  TProgress(double trackSeconds, int fps)
      : trackSeconds_(trackSeconds), fps_(fps), terminal_(::isatty(2) == 1), start_(Clock::now()) {}

  // `done`: the track is over and every frame is made, whatever the
  // track's stated length said (an MP3's is an estimate).
  void Frame(int64_t made, bool force = false, bool done = false) {
    const Clock::time_point now = Clock::now();
    const double every = terminal_ ? 0.25 : 5.0;
    if (!force && std::chrono::duration<double>(now - said_).count() < every) return;
    said_ = now;
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double rendered = double(made) / fps_;
    const double speed = wall > 0 ? rendered / wall : 0.0;
    const double total = done ? rendered : std::max(trackSeconds_, rendered);
    const int percent = total > 0 ? int(std::min(100.0, 100.0 * rendered / total)) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "rendering %3d%%  %lld frames  %.1fx real time  %s left",
                  percent, static_cast<long long>(made), speed,
                  speed > 0 ? Clock2((total - rendered) / speed).c_str() : "?");
    if (terminal_) std::fprintf(stderr, "\r%s\033[K", line);
    else std::fprintf(stderr, "flickerbox: %s\n", line);
    std::fflush(stderr);
  }
  // Ends the line in place before anything else is said.
  void Close() {
    if (terminal_) std::fputs("\n", stderr);
  }
  double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

 private:
  double trackSeconds_;
  int fps_;
  bool terminal_;
  Clock::time_point start_;
  Clock::time_point said_{};
};

// The track's music, decoded as the render needs it: interleaved stereo
// floats from sample `first` on, the part behind the render dropped.
class TMusic {
 public:
  explicit TMusic(AudioFileDecoder& decoder) : decoder_(decoder) {}

  // Decodes until sample `end` is in (false: the track ended before it).
  bool Reach(int64_t end) {
    while (!ended_ && first_ + int64_t(samples_.size() / 2) < end)
      if (!decoder_.DecodeMore(samples_)) ended_ = true;
    return first_ + int64_t(samples_.size() / 2) >= end;
  }
  // Samples known so far (all of them once the track has ended).
  int64_t Known() const { return first_ + int64_t(samples_.size() / 2); }
  bool Ended() const { return ended_; }
  // Stereo frames [from, to) (both at or after the drop point, within Known).
  const float* At(int64_t from) const { return samples_.data() + (from - first_) * 2; }
  // Drops what lies before `sample`, now and then, so the buffer stays short.
  void DropBefore(int64_t sample) {
    const int64_t drop = sample - first_;
    if (drop < 1 << 16) return;
    samples_.erase(samples_.begin(), samples_.begin() + drop * 2);
    first_ = sample;
  }

 private:
  AudioFileDecoder& decoder_;
  std::vector<float> samples_;
  int64_t first_ = 0;
  bool ended_ = false;
};

// One recorded block of the track in the recording's format: 16-bit signed
// little-endian, the stereo music mixed to `channels`.
void MakeBlock(const float* stereo, int64_t frames, int channels, std::vector<int16_t>& out) {
  out.resize(size_t(frames) * size_t(channels));
  for (int64_t i = 0; i < frames; ++i) {
    const float mixed = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    for (int c = 0; c < channels; ++c) {
      const float v = channels == 2 ? stereo[2 * i + c] : mixed;
      out[size_t(i) * size_t(channels) + size_t(c)] =
          static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
    }
  }
}

// Chooses the background and the track as a person at the controls would:
// the radio buttons, "загрузка AVI" and "загрузка mp3" with the render's
// files as what the dialogs answer.
void SetTheStage(TControlWindowScheme& scheme, const TRenderJob& job) {
  // The stored track would start a second after the start and take the
  // tags' place: the render's track is the only one.
  if (scheme.AudioPlayer && scheme.AudioPlayer->Current) {
    if (auto* player = dynamic_cast<TAudioPlayerScheme*>(scheme.AudioPlayer->Current->Scheme))
      player->AutoStartTimer->SetEnable(0);
  }
  if (!job.PictureBytes.empty()) {
    SetStillPicture(scheme, job.PictureBytes);
    if (ChosenSource(scheme) == "picture") {
      TData chosen;
      scheme.PictureChosenHub->Send(chosen);
    } else {
      ChooseSource(scheme, "picture");
    }
  } else if (!job.Clip.empty()) {
    ChooseSource(scheme, "video");
    ClickWithAnswer(scheme.LoadAviButton, job.Clip);
  } else if (ChosenSource(scheme) == "camera") {
    std::fputs("flickerbox: a render has no camera: the stored clip is the background\n", stderr);
    ChooseSource(scheme, "video");
  }
  ClickWithAnswer(scheme.LoadMp3Button, job.Track);
}
}  // namespace

int PrepareRender(const TProgramOptions& o, TRenderJob& job) {
  job.Track = o.RenderTrack;
  job.Out = o.OutFile;
  job.Width = o.RenderWidth;
  job.Height = o.RenderHeight;
  job.Fps = o.RenderFps;
  job.Seed = o.Seed.value_or(kRandomSeed);
  job.Clip = o.Clip;

  SilenceMediaLog();
  std::string refusal = OpenTrackOption(job.Track, job.Rate, job.Decoder);
  if (refusal.empty() && !o.Picture.empty() && o.Picture != kCoverPictureWord)
    refusal = ReadPictureOption(o.Picture, job.PictureBytes);
  // Neither a picture nor a clip of the user's: the track's own cover, when
  // it has one that can be shown, before the stored clip.
  if (refusal.empty() && job.PictureBytes.empty() && job.Clip.empty())
    job.PictureBytes = TrackCoverJpeg(job.Track);
  if (refusal.empty() && !job.Clip.empty()) {
    bool noAnswer = false;
    refusal = CheckClipOption(job.Clip, TVideoPlayer::kOpenWaitMs, &noAnswer);
    // A file system that stopped answering is no fault of the command line.
    if (noAnswer) {
      std::fprintf(stderr, "flickerbox: %s\n", refusal.c_str());
      return 1;
    }
  }
  std::string target;
  if (refusal.empty())
    refusal = CheckOutOption(job.Out, {job.Track, job.Clip, o.Picture, o.Preset}, target);
  if (!refusal.empty()) return Refuse(refusal);

  std::string why;
  // The temporary file beside the target, made exclusively, with the
  // target's extension so that the container is the one asked for.
  const std::string folder = std::filesystem::path(target).parent_path().string();
  // What renders killed in this folder left (their locks are gone) goes first.
  SweepStale(folder.empty() ? "." : folder, &IsHiddenRenderName);
  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    name = MakeTempFileBeside(target, "render", &why, &fd);
    if (name.empty())
      return Refuse("cannot write into " + (folder.empty() ? "." : folder) + ": " + why);
    // Locked while the render runs, so that a later render's sweep knows it
    // for one that goes on; another render's sweep may have taken it first.
    if (!HoldWhileAlive(fd, name)) {
      ::close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return Refuse("cannot write into " + (folder.empty() ? "." : folder));
  job.TempLock = fd;
  job.Temp = name;
  job.HardEndStep = AtHardEnd([temp = job.Temp] { ::unlink(temp.c_str()); });

  job.Recorder = std::make_shared<TShowRecorder>();
  if (!job.Recorder->Open(job.Temp, job.Fps, &why)) {
    EndRender(job);
    return Refuse(why);
  }

  GoOffscreen([] {
    if (DialogAnswers().empty()) return std::string();
    std::string path = DialogAnswers().front();
    DialogAnswers().pop_front();
    return path;
  });
  Audio().UseOfflineCapture();
  render_clock::Begin();
  return 0;
}

void EndRender(TRenderJob& job) {
  render_clock::End();
  if (job.Recorder) job.Recorder->Finish();
  if (!job.Temp.empty()) ::unlink(job.Temp.c_str());
  if (job.TempLock >= 0) ::close(job.TempLock);
  job.TempLock = -1;
  if (job.HardEndStep) ForgetHardEndStep(job.HardEndStep);
  job.HardEndStep = 0;
}

namespace {
// Gives the output window the render's size, then chooses the background
// and the track and lets the mosaic learn its placement switch.
void Prepare(TControlWindowScheme& scheme, const TRenderJob& job) {
  if (QWidget* window = OutputWindowWidget(scheme)) {
    window->showNormal();
    window->setGeometry(0, 0, job.Width, job.Height);
    // Nobody looks at the window: the recorder reads its surfaces and the
    // labels' own pictures, so it is never painted.
    window->setUpdatesEnabled(false);
  }
  SettleEvents();
  SetTheStage(scheme, job);
  SettleEvents();
  LearnPlacementSwitch(scheme);
  SettleEvents();
}

// Whether the background the render needs is there: the stored clip plays
// from a temporary file, which a temporary folder that cannot be written
// (its own line said so) leaves out, and the file would be black.
bool BackgroundReady(TClassMainForm_1FF8B90& scheme, const TRenderJob& job) {
  if (!job.Clip.empty() || !job.PictureBytes.empty()) return true;
  if (!scheme.VideoSource || !scheme.VideoSource->Current) return true;
  auto* video = dynamic_cast<TClassMultiElementEx_2068A50*>(scheme.VideoSource->Current->Scheme);
  return !video || !video->ClipTempFile->CurrentFileName().empty();
}

struct TMade {
  int64_t Frames = 0;
  double TrackSeconds = 0;
  bool Failed = false;   // the recording failed or the window went
  bool Stalled = false;  // the clip's reads stopped answering
  bool TrackEnded = false;
};

// The frames, one every 1/fps of the render clock, until the track ends or
// a signal comes. Before each, the track's blocks that end by its time go
// to the recording, each when the clock stands at its end, as a
// microphone hands them over.
TMade MakeFrames(int32_t handle, TRenderJob& job, TProgress& progress) {
  int32_t recordRate = job.Rate;
  int32_t channels = 1;
  // Without a recording (it could not start) the track still plays in the
  // file; only nothing follows its sound.
  const bool hearing = Audio().RecordingFormat(&recordRate, &channels) && recordRate == job.Rate;
  TMusic music(*job.Decoder);
  const int64_t rate = job.Rate;
  const int64_t fps = job.Fps;
  std::vector<int16_t> block;
  int64_t blockStart = 0;  // the first sample of the next block to hand over
  TMade made;
  for (int64_t n = 0; !ProgramEndRequested() && DispatchEnabled(); ++n) {
    const int64_t frameUs = n * 1000000 / fps;
    const int64_t from = n * rate / fps;
    const int64_t to = (n + 1) * rate / fps;
    music.Reach(to);
    if (from >= music.Known()) {
      made.TrackEnded = true;
      break;
    }
    while (blockStart < music.Known()) {
      const int64_t end = std::min(blockStart + kRecordBlockFrames, music.Known());
      const int64_t endUs = end * 1000000 / rate;
      if (endUs > frameUs || (end - blockStart < kRecordBlockFrames && !music.Ended())) break;
      render_clock::AdvanceTo(endUs);
      if (hearing) {
        MakeBlock(music.At(blockStart), end - blockStart, channels, block);
        Audio().FeedRecording(block.data(), uint32_t(block.size() * sizeof(int16_t)));
      }
      blockStart = end;
    }
    render_clock::AdvanceTo(frameUs);
    SettleEvents();
    if (ProgramEndRequested() || !DispatchEnabled()) break;
    if (render_clock::StalledFollowers() > 0) {
      made.Stalled = true;
      break;
    }
    const int64_t last = std::min(to, music.Known());
    if (!job.Recorder->AddFrame(handle, music.At(from), last - from)) {
      made.Failed = true;
      break;
    }
    ++made.Frames;
    music.DropBefore(std::min(blockStart, last));
    progress.Frame(made.Frames);
  }
  made.TrackSeconds = double(music.Known()) / double(rate);
  return made;
}
}  // namespace

int RunRender(TSchemeBase& root, TRenderJob& job) {
  int32_t handle = 0;
  TControlWindowScheme* scheme = OffscreenScheme(root, &handle);
  if (!scheme) return 1;
  TTimerMute mute;
  Prepare(*scheme, job);
  if (!BackgroundReady(*scheme, job)) {
    CloseProgram();
    return 1;
  }
  if (!job.Recorder->StartOffline(job.Width, job.Height, job.Rate)) {
    std::fprintf(stderr, "flickerbox: the render failed: %s\n", job.Recorder->Error().c_str());
    CloseProgram();
    return 1;
  }
  SeedSharedRandom(job.Seed);
  TProgress progress(job.Decoder->DurationSeconds(), job.Fps);
  const TMade made = MakeFrames(handle, job, progress);
  progress.Frame(made.Frames, true, made.TrackEnded && !made.Failed);
  progress.Close();
  job.Recorder->Finish();

  int code = 0;
  const double seconds = progress.Seconds();
  if (const int signal = ProgramEndSignal()) {
    std::fprintf(
        stderr, "flickerbox: the render was stopped by %s after %lld frames; nothing was written\n",
        SignalName(signal), static_cast<long long>(made.Frames));
    code = 128 + signal;
  } else if (made.Stalled) {
    std::fprintf(stderr, "flickerbox: the render failed: the clip %s stopped answering\n",
                 job.Clip.empty() ? "stored with the program" : job.Clip.c_str());
    code = 1;
  } else if (made.Failed || !job.Recorder->Error().empty()) {
    std::fprintf(stderr, "flickerbox: the render failed: %s\n",
                 job.Recorder->Error().empty() ? "the output window is gone"
                                               : job.Recorder->Error().c_str());
    code = 1;
  } else if (std::string why; !CommitTempFile(job.Temp, job.Out, &why)) {
    std::fprintf(stderr, "flickerbox: cannot put the render in place as %s: %s\n", job.Out.c_str(),
                 why.c_str());
    job.Temp.clear();  // removed by the failed commit
    code = 1;
  } else {
    job.Temp.clear();
    std::fprintf(
        stderr,
        "flickerbox: rendered %lld frames (%s of the track) into %s in %s (%.1fx real time)\n",
        static_cast<long long>(made.Frames), Clock2(made.TrackSeconds).c_str(), job.Out.c_str(),
        Clock2(seconds).c_str(), seconds > 0 ? made.TrackSeconds / seconds : 0.0);
  }
  if (DispatchEnabled()) CloseProgram();
  return code;
}
