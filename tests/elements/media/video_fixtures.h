#pragma once
// Small clips, owner windows and waits for the clip player and camera
// tests. Clips are made in the test's own temporary folder by the ffmpeg
// command (installed with the test tools), a few frames each.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "elements/media/direct_show_player.h"
#include "platform/desktop/surface.h"
#include "platform/desktop/surface_widget.h"
#include "platform/process/resource_store.h"
#include "tests/support/test_support.h"

namespace video_fixtures {

constexpr uint32_t kWhite = 0x00FFFFFF;

// Threads of this process right now.
inline int ThreadCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ++n;
  return n;
}

// The thread count to come back to: taken after one thread has come and
// gone, since a sanitizer starts a helper thread of its own with the first.
inline int BaselineThreadCount() {
  std::thread([] {}).join();
  return ThreadCount();
}

// Runs `program` (looked up in PATH) with `args` and answers its exit code,
// -1 when it could not be run. A plain fork and exec: the thread sanitizer
// follows those, while QProcess's way of starting a child confuses it.
inline int RunProgram(const std::string& program, const QStringList& args) {
  std::string path;
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "/usr/bin:/bin";
  for (size_t from = 0; from <= dirs.size() && path.empty();) {
    const size_t end = std::min(dirs.find(':', from), dirs.size());
    const std::string candidate = dirs.substr(from, end - from) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) path = candidate;
    from = end + 1;
  }
  if (path.empty()) return -1;
  std::vector<std::string> storage{path};
  for (const QString& a : args) storage.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processes GUI events until `done` answers true or `ms` have passed;
// answers `done()` at the end.
inline bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Processes GUI events for `ms` milliseconds.
inline void Pause(int ms) {
  WaitFor([] { return false; }, ms);
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stored clip written to a file of its own; its path.
inline std::string StoredClip() {
  const std::string path = TempDir() + "stream1.asf";
  const auto bytes = ReadStoredResource("STREAM1");
  EXPECT_TRUE(bytes.has_value());
  if (bytes) WriteFile(path, *bytes);
  return path;
}

// Runs the ffmpeg command with `args` writing `name` in the temporary
// folder; answers the path.
inline std::string MakeClip(const std::string& name, const QStringList& args) {
  const std::string path = TempDir() + name;
  QStringList all{"-hide_banner", "-loglevel", "error", "-y"};
  all += args;
  all << QString::fromStdString(path);
  const int rc = RunProgram("ffmpeg", all);
  EXPECT_EQ(rc, 0) << "ffmpeg could not make " << name << " (is the ffmpeg command installed?)";
  return path;
}

// A clip of `frames` frames of one colour.
inline std::string SolidClip(const std::string& name, int width, int height,
                             const char* color = "red", int frames = 2) {
  return MakeClip(name, {"-f", "lavfi", "-i",
                         QString("color=c=%1:s=%2x%3:r=10").arg(color).arg(width).arg(height),
                         "-frames:v", QString::number(frames), "-c:v", "mjpeg", "-q:v", "3"});
}

inline bool IsWhite(uint32_t c) { return c == kWhite; }
inline bool IsRed(uint32_t c) {
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return c != kInvalidColor && r > 200 && g < 60 && b < 60;
}
// Drawn by a video: a real colour that is not the white background.
inline bool IsVideo(uint32_t c) { return c != kInvalidColor && c != kWhite; }

// A top-level window with a white surface of the given client size.
class OwnerWindow {
 public:
  OwnerWindow(int width, int height) : widget_(std::make_unique<TSurfaceWidget>()) {
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget_->setPalette(palette);
    widget_->resize(width, height);
    widget_->show();
    QCoreApplication::processEvents();
  }

  int32_t Handle() const { return widget_ ? widget_->Handle() : 0; }
  uint32_t Pixel(int x, int y) const { return WindowPixel(Handle(), x, y); }
  // The whole client area.
  TBitmap Pixels() const {
    TBitmap out;
    int32_t w = 0, h = 0;
    SurfaceSize(Handle(), &w, &h);
    CopyFromWindow(Handle(), 0, 0, w, h, out);
    return out;
  }
  bool AllWhite() const {
    const TBitmap b = Pixels();
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Width(); ++x)
        if (!IsWhite(b.Pixel(x, y))) return false;
    return !b.Empty();
  }
  void Destroy() { widget_.reset(); }

 private:
  std::unique_ptr<TSurfaceWidget> widget_;
};

// Plays `file` through the element's FileName into `owner`, as the scheme
// does; stops what plays.
inline void PlayClip(TQVDirectShowPlayer& player, const std::string& file,
                     const OwnerWindow& owner) {
  player.FileName = file;
  TData v = IntegerValue(owner.Handle());
  player.Play(v);
}
inline void StopClip(TQVDirectShowPlayer& player) {
  TData v;
  player.Stop(v);
}

// Pixels of a picture, for telling two moments apart.
inline std::vector<uint32_t> Snapshot(const TBitmap& b) {
  std::vector<uint32_t> all;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) all.push_back(b.Pixel(x, y));
  return all;
}

// An output end that may be fired from another thread.
struct CountingEnd {
  std::atomic<int> Calls{0};
  void Take(TData&) { Calls.fetch_add(1); }
};

}  // namespace video_fixtures
