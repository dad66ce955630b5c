// The real program started with options, as a user would: the device
// listing under SDL's disk and dummy drivers, the refusals with exit status
// 2, and the headless replay, which gives the same pixels for the same seed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/audio/audio_devices.h"
#include "tests/platform/audio/audio_tools.h"
#include "tests/platform/pixels/jpeg_tools.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {
struct TLaunch {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Runs the program with `args` (test constants, no outside text) and `env`
// assignments in front.
TLaunch Launch(const std::string& args, const std::string& env = "") {
  const std::string out = TempDir() + "out.txt";
  const std::string err = TempDir() + "err.txt";
  const std::string command =
      env + " " + FB_PROGRAM + " " + args + " >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  TLaunch run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(out);
  run.err = ReadText(err);
  return run;
}

// Runs the program once per line of `argsList` (test constants), all at
// once, and answers each run's outcome in the same order.
std::vector<TLaunch> LaunchTogether(const std::vector<std::string>& argsList) {
  std::string script;
  for (size_t i = 0; i < argsList.size(); ++i) {
    const std::string base = TempDir() + "run" + std::to_string(i);
    script += "(" + std::string(FB_PROGRAM) + " " + argsList[i] + " >" + base + ".out 2>" + base +
              ".err </dev/null; echo $? >" + base + ".status) & ";
  }
  script += "wait";
  std::system(script.c_str());
  std::vector<TLaunch> runs;
  for (size_t i = 0; i < argsList.size(); ++i) {
    const std::string base = TempDir() + "run" + std::to_string(i);
    TLaunch run;
    const std::string status = ReadText(base + ".status");
    run.status = status.empty() ? -1 : std::stoi(status);
    run.out = ReadText(base + ".out");
    run.err = ReadText(base + ".err");
    runs.push_back(run);
  }
  return runs;
}

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ProgramOptions, ListsDevicesUnderTheDiskAndDummyDrivers) {
  for (const char* driver : {"disk", "dummy"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_AUDIODRIVER", driver, 1);
    const TAudioDeviceList devices = ListAudioDevices();
    EXPECT_FALSE(devices.Output.empty());

    const TLaunch run = Launch("--list-devices", std::string("SDL_AUDIODRIVER=") + driver);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, FormatAudioDeviceList(devices));
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      const bool capture = line.rfind("capture  --capture-device '", 0) == 0;
      const bool output = line.rfind("output   --output-device '", 0) == 0;
      EXPECT_TRUE((capture || output) && line.back() == '\'') << line;
    }
  }
}

TEST(ProgramOptions, DeviceNamesAreQuotedForTheShell) {
  TAudioDeviceList devices;
  devices.Capture = {"Monitor of Joe's Speakers"};
  devices.Output = {"Speakers"};
  EXPECT_EQ(FormatAudioDeviceList(devices),
            "capture  --capture-device 'Monitor of Joe'\\''s Speakers'\n"
            "output   --output-device 'Speakers'\n");
}

TEST(ProgramOptions, RefusalsAreOneLineAndStatusTwo) {
  const std::string notJpeg = TempDir() + "not.jpg";
  std::ofstream(notJpeg) << "plain text";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::vector<std::string> lines = {
      "--no-such-option",
      "--capture-device 'No Such Microphone'",
      "--output-device 'No Such Speakers'",
      "--record " + TempDir() + "no/such/folder/show.mp4",
      "--headless --frames 1 --picture " + notJpeg,
      "--preset " + TempDir() + "no-such-preset.ini",
      "--headless --frames 1 --preset /dev/zero",
  };
  const std::vector<TLaunch> runs = LaunchTogether(lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const TLaunch& run = runs[i];
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind("flickerbox: ", 0), 0u) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(TempDir() + "no"));
}

// A preset given at start is in place before the first headless frame:
// without the moving pictures and with one tile a frame, the frames are not
// the defaults' frames. Its unknown key is named, and the run goes on.
TEST(ProgramOptions, APresetAtStartChangesTheFrames) {
  const std::string preset = TempDir() + "quiet.ini";
  std::ofstream(preset) << "pictures = false\nintensity = 0\ncolour = blue\n";
  const TLaunch run = Launch("--headless --frames 2 --seed 3 --preset " + preset + " --dump " +
                             TempDir() + "with --dump-last");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("unknown key 'colour'"), std::string::npos) << run.err;
  const TLaunch plain =
      Launch("--headless --frames 2 --seed 3 --dump " + TempDir() + "without --dump-last");
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(ReadText(TempDir() + "with/frame-00002.png"),
            ReadText(TempDir() + "without/frame-00002.png"));
}

// What a run takes at start is written once and reaches every kind of run:
// a preset's unknown key, named as the preset is applied, is named once by
// the desktop run with its recorder, by the headless run and by the render.
TEST(ProgramOptions, AStartTimeSettingReachesEveryKindOfRun) {
  const std::string preset = TempDir() + "start.ini";
  std::ofstream(preset) << "pictures = false\ncolour = blue\n";
  const std::string track = TempDir() + "tone.wav";
  audio_tools::WriteToneWav(track, 0.4);
  const std::vector<TLaunch> offscreen = LaunchTogether({
      "--headless --frames 1 --preset " + preset,
      "--render " + track + " --out " + TempDir() + "render.mkv --size 64x36 --fps 5 --preset " +
          preset,
  });
  // The desktop run, ended once it has started (the recording has its
  // header then) the way a person ends it from a terminal.
  const std::string show = TempDir() + "show.mkv";
  const std::string err = TempDir() + "desktop.err";
  const std::string script = std::string(FB_PROGRAM) + " --preset " + preset + " --record " + show +
                             " --record-fps 10 >/dev/null 2>" + err +
                             " </dev/null & pid=$!; for i in $(seq 1200); do [ -s " + show +
                             " ] && break; sleep 0.05; done; kill -TERM $pid; wait $pid";
  const int raw = std::system(script.c_str());
  TLaunch desktop;
  desktop.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  desktop.err = ReadText(err);
  EXPECT_NE(desktop.err.find("flickerbox: recorded "), std::string::npos) << desktop.err;

  const std::vector<std::pair<const char*, TLaunch>> runs = {
      {"desktop", desktop}, {"headless", offscreen[0]}, {"render", offscreen[1]}};
  for (const auto& [name, run] : runs) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run.status, 0) << run.err;
    const size_t first = run.err.find("unknown key 'colour'");
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("unknown key 'colour'", first + 1), std::string::npos) << run.err;
  }
}

// Two screens side by side on the offscreen platform: --list-screens
// numbers them from the primary one, --screen takes a number it lists and
// refuses one it does not.
TEST(ProgramOptions, ScreensAreListedAndChosen) {
  const std::string config = TempDir() + "screens.json";
  std::ofstream(config)
      << R"({"screens": [)"
      << R"({"name": "left", "x": 0, "y": 0, "width": 1280, "height": 720},)"
      << R"({"name": "right", "x": 1280, "y": 0, "width": 1920, "height": 1080}]})";
  const std::string env =
      "QT_QPA_PLATFORM=offscreen:configfile=" + config + " SDL_AUDIODRIVER=dummy";
  const TLaunch list = Launch("--list-screens", env);
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "0  left  1280x720+0+0\n1  right  1920x1080+1280+0\n");
  const TLaunch unknown = Launch("--screen 2", env);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("flickerbox: no screen 2 (see --list-screens)"), std::string::npos)
      << unknown.err;
  // Runs on the second screen until SIGTERM ends it the usual way, sent
  // once it is running (the stored track and clip are in their temporary
  // files): a slow start on a busy machine must not meet the signal first.
  const std::string script =
      env + " " + FB_PROGRAM + " --screen 1 >/dev/null 2>" + TempDir() +
      "err.txt </dev/null & pid=$!; for i in $(seq 1200); do "
      "[ \"$(ls \"${TMPDIR:-/tmp}\" | grep -c '^tmp')\" -ge 2 ] && break; sleep 0.05; done; "
      "kill -TERM $pid; wait $pid";
  const int raw = std::system(script.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << ReadText(TempDir() + "err.txt");
}

TEST(ProgramOptions, HelpListsTheOptions) {
  const TLaunch run = Launch("--help");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--record-fps"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

// The visualiser recording itself, ended by Ctrl+C: the file is finished.
TEST(ProgramOptions, RecordingEndedByCtrlCIsAPlayableFile) {
  const std::string file = TempDir() + "show.mp4";
  // Ctrl+C two seconds after the recording started (its file has a header).
  // SIGINT has its default action, as in a terminal's foreground job: a
  // background job of the shell starts with it ignored, which the program
  // keeps.
  const std::string script = "env --default-signal=INT " + std::string(FB_PROGRAM) + " --record " +
                             file + " --record-fps 10 >" + TempDir() + "out.txt 2>" + TempDir() +
                             "err.txt </dev/null & pid=$!; for i in $(seq 300); do [ -s " + file +
                             " ] && break; sleep 0.05; done; sleep 2; kill -INT $pid; "
                             "wait $pid";
  const int raw = std::system(script.c_str());
  TLaunch run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = ReadText(TempDir() + "err.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("flickerbox: recorded "), std::string::npos) << run.err;
  AVFormatContext* format = nullptr;
  ASSERT_GE(avformat_open_input(&format, file.c_str(), nullptr, nullptr), 0);
  EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
  EXPECT_EQ(format->nb_streams, 2u);
  EXPECT_GT(format->duration, AV_TIME_BASE / 2);
  avformat_close_input(&format);
}

// The recording killed outright (SIGKILL, a power cut): nothing finishes
// the file, yet what reached it plays, both streams, up to its last
// fragment. Killed once the file holds more than its start.
TEST(ProgramOptions, RecordingKilledOutrightStillPlays) {
  const std::string file = TempDir() + "killed.mp4";
  const std::string script =
      std::string(FB_PROGRAM) + " --record " + file + " --record-fps 10 >/dev/null 2>" + TempDir() +
      "err.txt </dev/null & pid=$!; for i in $(seq 2400); do [ $(stat -c %s " + file +
      " 2>/dev/null || echo 0) -gt 200000 ] && break; kill -0 $pid || "
      "break; sleep 0.05; done; kill -KILL $pid; wait $pid";
  const int raw = std::system(script.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGKILL)
      << ReadText(TempDir() + "err.txt");
  AVFormatContext* format = nullptr;
  ASSERT_GE(avformat_open_input(&format, file.c_str(), nullptr, nullptr), 0);
  EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
  ASSERT_EQ(format->nb_streams, 2u);
  int packets[2] = {0, 0};
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(format, packet) >= 0) {
    ++packets[packet->stream_index];
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  EXPECT_GE(packets[0], 5) << "pictures";
  EXPECT_GE(packets[1], 5) << "music";
}

// Headless runs of 3 frames, written after every frame or after the last.
TEST(ProgramOptions, HeadlessReplayGivesTheSamePixelsTwice) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP()
      << "the whole program started two or three times runs for minutes under ThreadSanitizer;"
         " the replay is one thread";
#endif
  const std::string every = TempDir() + "every";
  const std::string last = TempDir() + "last";
  const std::vector<TLaunch> runs =
      LaunchTogether({"--headless --seed 5 --frames 3 --dump " + every,
                      "--headless --seed 5 --frames 3 --dump " + last + " --dump-last"});
  for (const TLaunch& run : runs) ASSERT_EQ(run.status, 0) << run.err;
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(std::filesystem::exists(every + "/frame-0000" + std::to_string(n) + ".png"));
  EXPECT_FALSE(std::filesystem::exists(last + "/frame-00001.png"));
  const std::string first = ReadText(every + "/frame-00003.png");
  ASSERT_GT(first.size(), 100u);
  EXPECT_EQ(first, ReadText(last + "/frame-00003.png"));
  EXPECT_NE(first, ReadText(every + "/frame-00002.png"));
}

TEST(ProgramOptions, HeadlessReplayFollowsTheSeedAndThePicture) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP()
      << "the whole program started two or three times runs for minutes under ThreadSanitizer;"
         " the replay is one thread";
#endif
  const std::string picture = jpeg_tools::MakeJpeg("pattern.jpg", 40, 30, 3, "");
  ASSERT_FALSE(picture.empty());
  const std::string stored = TempDir() + "stored";
  const std::string seeded = TempDir() + "seeded";
  const std::string given = TempDir() + "given";
  const std::vector<TLaunch> runs = LaunchTogether({
      "--headless --seed 7 --frames 2 --dump " + stored + " --dump-last",
      "--headless --seed 8 --frames 2 --dump " + seeded + " --dump-last",
      "--headless --seed 7 --frames 2 --picture " + picture + " --dump " + given + " --dump-last",
  });
  for (const TLaunch& run : runs) ASSERT_EQ(run.status, 0) << run.err;
  const std::string frame = "/frame-00002.png";
  EXPECT_NE(ReadText(stored + frame), ReadText(seeded + frame));
  EXPECT_NE(ReadText(stored + frame), ReadText(given + frame));
}

// Runs `script` (test constants) with sh and answers its exit status.
int Shell(const std::string& script) {
  const int raw = std::system(script.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// --record with a relative name holding a colon, and into a disk that is
// full. The first is a file of that name, ended by Ctrl+C as usual; the
// second says so on stderr while the show goes on, and the run's status at
// the end is 1. Both wait for what they look for with a generous ceiling.
TEST(ProgramOptions, RecordingFailuresAreSaidWhenTheyHappenAndInTheStatus) {
  const std::string dir = TempDir();
  const std::string program = FB_PROGRAM;
  // The colon: the file appears and grows; then Ctrl+C.
  const int colon =
      Shell("cd " + dir + " && env --default-signal=INT " + program +
            " --record take:1.mkv --record-fps 10 >out1.txt 2>err1.txt"
            " </dev/null & pid=$!; for i in $(seq 1200); do [ $(stat -c %s " +
            dir +
            "take:1.mkv 2>/dev/null || echo 0) -gt 20000 ] && break; kill -0 $pid || break; "
            "sleep 0.05; done; kill -INT $pid; wait $pid");
  const std::string colonErr = ReadText(dir + "err1.txt");
  EXPECT_EQ(colon, 0) << colonErr;
  AVFormatContext* format = nullptr;
  ASSERT_GE(avformat_open_input(&format, ("file:" + dir + "take:1.mkv").c_str(), nullptr, nullptr),
            0)
      << colonErr;
  EXPECT_GE(avformat_find_stream_info(format, nullptr), 0);
  EXPECT_EQ(format->nb_streams, 2u);
  avformat_close_input(&format);

  // The full disk: a link to /dev/full.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full here";
  std::filesystem::create_symlink("/dev/full", dir + "full.mkv");
  const int full =
      Shell(program + " --record " + dir + "full.mkv >" + dir + "out2.txt 2>" + dir +
            "err2.txt"
            " </dev/null & pid=$!; for i in $(seq 1200); do grep -q 'recording stopped' " +
            dir +
            "err2.txt && break; kill -0 $pid || break; sleep 0.05; done; "
            "kill -0 $pid && echo alive >" +
            dir + "alive.txt; kill -TERM $pid; wait $pid");
  const std::string fullErr = ReadText(dir + "err2.txt");
  EXPECT_NE(fullErr.find("flickerbox: the recording stopped: cannot write"), std::string::npos)
      << fullErr;
  EXPECT_EQ(ReadText(dir + "alive.txt"), "alive\n") << "the show goes on: " << fullErr;
  EXPECT_EQ(full, 1) << fullErr;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// --headless --picture reads only a regular file of a picture's size: a
// link to /dev/zero, a FIFO nobody writes and a 300 MB file are refused
// with one line and status 2, before anything is read.
TEST(ProgramOptions, HeadlessPictureIsCheckedBeforeItIsRead) {
  const std::string dir = TempDir();
  std::filesystem::create_symlink("/dev/zero", dir + "zero.jpg");
  ASSERT_EQ(mkfifo((dir + "fifo.jpg").c_str(), 0600), 0);
  {
    std::ofstream big(dir + "big.jpg", std::ios::binary);
    big.put('\xFF');
  }
  std::filesystem::resize_file(dir + "big.jpg", uintmax_t(300) << 20);  // sparse
  const std::vector<std::string> names = {"zero.jpg", "fifo.jpg", "big.jpg"};
  std::vector<std::string> lines;
  // A program that read them would block for ever or until memory ran out:
  // the time limit and the memory limit (not under the sanitizers, which
  // reserve vast address space) end such a run, which then fails.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 4000000; ";
#endif
  for (const std::string& name : names)
    lines.push_back("--headless --frames 1 --picture " + dir + name);
  std::vector<TLaunch> runs;
  for (const std::string& line : lines) {
    TLaunch run;
    run.status = Shell("(" + limit + "exec timeout -s KILL 120 " + FB_PROGRAM + " " + line + " >" +
                       dir + "out.txt 2>" + dir + "err.txt </dev/null)");
    run.err = ReadText(dir + "err.txt");
    runs.push_back(run);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(runs[i].status, 2) << runs[i].err;
    EXPECT_EQ(LineCount(runs[i].err), 1) << runs[i].err;
    EXPECT_EQ(runs[i].err.rfind("flickerbox: ", 0), 0u) << runs[i].err;
  }
}

// A picture the picture element cannot show (more than 64 megapixels by
// its header, or a thousand scans that only decoding finds) is refused
// before a headless run or a render makes anything: one line naming the
// file, status 2, no frame and no video written.
TEST(ProgramOptions, APictureThatCannotBeShownIsRefusedBeforeAnythingIsMade) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> small =
      jpeg_tools::ReadFile(jpeg_tools::MakeJpeg("small.jpg", 16, 16, 3, ""));
  const std::vector<uint8_t> progressive =
      jpeg_tools::ReadFile(jpeg_tools::MakeJpeg("scans.jpg", 256, 256, 3, "-progressive"));
  jpeg_tools::WriteFile(dir + "wide.jpg", jpeg_tools::WithSize(small, 9000, 8000));
  jpeg_tools::WriteFile(dir + "scans.jpg", jpeg_tools::WithRepeatedScan(progressive, 1000));
  ASSERT_EQ(Shell("ffmpeg -v error -f lavfi -i sine=duration=1 -y " + dir + "track.wav"), 0);
  struct Row {
    std::string picture;
    std::string says;
  };
  const Row rows[] = {
      {dir + "wide.jpg", "larger than 64 megapixels: 9000 x 8000"},
      {dir + "scans.jpg", "damaged, too large or of a colour space that cannot be shown"},
  };
  std::vector<std::string> lines;
  for (const Row& row : rows) {
    lines.push_back("--headless --frames 1 --picture " + row.picture + " --dump " + dir + "frames");
    lines.push_back("--render " + dir + "track.wav --out " + dir +
                    "video.mp4 --size 64x64 --picture " + row.picture);
  }
  const std::vector<TLaunch> runs = LaunchTogether(lines);
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const Row& row = rows[i / 2];
    EXPECT_EQ(runs[i].status, 2) << runs[i].err;
    EXPECT_EQ(runs[i].err,
              "flickerbox: cannot use the picture " + row.picture + ": " + row.says + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "frames/frame-00001.png"));
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().string().find(".mp4"), std::string::npos) << entry.path();
}

// --dump into a disk that fills: status 1, one line, and no partial picture
// (the limit on a file's size stands in for the small disk; SIGXFSZ is
// ignored, as the shell leaves it for the program).
TEST(ProgramOptions, DumpToAFullDiskLeavesNoPartialPicture) {
  const std::string dir = TempDir() + "frames";
  const int status = Shell("(trap '' XFSZ; ulimit -f 8; exec " + std::string(FB_PROGRAM) +
                           " --headless --frames 2 --dump " + dir + " >" + TempDir() +
                           "out.txt 2>" + TempDir() + "err.txt </dev/null)");
  const std::string err = ReadText(TempDir() + "err.txt");
  EXPECT_EQ(status, 1) << err;
  EXPECT_NE(err.find("flickerbox: cannot write " + dir + "/frame-00001.png"), std::string::npos)
      << err;
  int left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ADD_FAILURE() << "left behind: " << entry.path();
    ++left;
  }
  EXPECT_EQ(left, 0);
}

// A picture that cannot be written whole on a full disk: status 1, one line
// with the reason, the picture there before byte for byte and nothing else
// left. A frame's name that is a device node or a FIFO is refused and left
// as it is; one that is a link to a picture is written through, the link
// kept.
TEST(ProgramOptions, DumpsAreWrittenWholeOrNotAtAll) {
  const std::string good = TempDir() + "good";
  const TLaunch first = Launch("--headless --frames 1 --dump " + good);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string picture = FileText(good + "/frame-00001.png");
  ASSERT_EQ(picture.substr(1, 3), "PNG");

  const std::string full = TempDir() + "full";
  {
    SmallDisk disk(full, long(picture.size()) + 64 * 1024);
    if (disk.Mounted()) {
      PutText(full + "/frame-00001.png", picture);
      disk.Fill();
      const TLaunch run = Launch("--headless --frames 1 --seed 9 --dump " + full);
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err,
                "flickerbox: cannot write " + full + "/frame-00001.png: No space left on device\n");
      EXPECT_TRUE(FileText(full + "/frame-00001.png") == picture) << "the old picture changed";
      EXPECT_EQ(disk.Names(), std::vector<std::string>{"frame-00001.png"});
    } else {
      std::fprintf(stderr, "no tmpfs (not root): the full disk is left out\n");
    }
  }

  const std::string dir = TempDir() + "targets/";
  for (const char* sub : {"device", "fifo", "link"}) std::filesystem::create_directories(dir + sub);
  const bool device = MakeNullDevice(dir + "null");
  ::symlink("../null", (dir + "device/frame-00001.png").c_str());
  ASSERT_EQ(::mkfifo((dir + "fifo/frame-00001.png").c_str(), 0600), 0);
  PutText(dir + "real.png", "old");
  ::symlink("../real.png", (dir + "link/frame-00001.png").c_str());
  const std::vector<TLaunch> runs =
      LaunchTogether({"--headless --frames 1 --dump " + dir + "device",
                      "--headless --frames 1 --dump " + dir + "fifo",
                      "--headless --frames 1 --dump " + dir + "link"});
  for (int i = device ? 0 : 1; i < 2; ++i) {
    const std::string name = dir + (i == 0 ? "device" : "fifo") + "/frame-00001.png";
    EXPECT_EQ(runs[size_t(i)].status, 1) << runs[size_t(i)].err;
    EXPECT_EQ(runs[size_t(i)].err.rfind("flickerbox: cannot write " + name + ": ", 0), 0u)
        << runs[size_t(i)].err;
    EXPECT_EQ(LineCount(runs[size_t(i)].err), 1) << runs[size_t(i)].err;
  }
  struct stat node;
  if (device) {
    ASSERT_EQ(::lstat((dir + "null").c_str(), &node), 0);
    EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device node was replaced";
  }
  ASSERT_EQ(::lstat((dir + "fifo/frame-00001.png").c_str(), &node), 0);
  EXPECT_TRUE(S_ISFIFO(node.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(runs[2].status, 0) << runs[2].err;
  EXPECT_EQ(FileText(dir + "real.png").substr(1, 3), "PNG");
  ASSERT_EQ(::lstat((dir + "link/frame-00001.png").c_str(), &node), 0);
  EXPECT_TRUE(S_ISLNK(node.st_mode)) << "the link was replaced by a file";
  std::vector<std::string> left = {"device", "fifo", "link", "null", "real.png"};
  if (!device) left.erase(left.begin() + 3);
  EXPECT_EQ(SmallDisk::NamesIn(dir), left) << "a temporary file was left";
  for (const char* sub : {"device", "fifo", "link"})
    EXPECT_EQ(SmallDisk::NamesIn(dir + sub), std::vector<std::string>{"frame-00001.png"}) << sub;
}
}  // namespace
