#include "schemes/audio_player_scheme.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "elements/logic/timer.h"
#include "elements/media/bass_stream_create_file.h"
#include "elements/media/temp_file_stream.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/dialogs.h"
#include "platform/process/resource_store.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/test_support.h"

namespace audio_player_test {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Whether SDL's disk output has received sound (a byte that is not zero).
// The disk driver writes faster than real time, so the file grows quickly:
// it is read in blocks, and only up to the first sound.
bool OutputHasSound() {
  const char* path = std::getenv("SDL_DISKAUDIOFILE");
  if (!path) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> block(1 << 20);
  while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i)
      if (block[size_t(i)] != 0) return true;
  }
  return false;
}

// The names announced on either output, in order, with the output each
// came on: 1 the stored track's, 0 a file of the user's.
struct Names {
  std::vector<std::string> got;
  std::vector<int> stored;
  void User(TData& v) { Take(v, 0); }
  void Stored(TData& v) { Take(v, 1); }
  void Take(TData& v, int kind) {
    got.push_back(ToText(v));
    stored.push_back(kind);
  }
};

// The audio player in a container, its announced names logged, on the
// process's audio engine; the auto-start comes 20 ms after construction
// instead of a second.
class AudioPlayerTest : public testing::Test {
 protected:
  AudioPlayerTest() {
    Audio().Init(-1, 44100);
    Audio().Start();
    Box.emplace(nullptr);
    Box->SetPointCounts(audio_player::kPoints);
    Connect<&Names::User>(Box->Outputs[audio_player::kUserTrackStarted], &Announced);
    Connect<&Names::Stored>(Box->Outputs[audio_player::kStoredTrackStarted], &Announced);
    Box->SetCreateScheme(&CreateSchemeOf<TAudioPlayerScheme>);
    Scheme().AutoStartTimer->SetIntervalProperty(20);
  }
  ~AudioPlayerTest() override {
    SetDialogResponder(nullptr);
    Box.reset();
    Audio().Shutdown();
  }
  TAudioPlayerScheme& Scheme() { return *static_cast<TAudioPlayerScheme*>(Box->Current->Scheme); }
  void Input(uint16_t n) {
    TData v;
    Box->Input(v, n);
  }
  uint32_t Stream() { return Scheme().TrackStream->StreamHandle(); }
  bool Playing() { return Stream() != 0 && Audio().IsPlaying(Stream()); }
  bool WaitForStoredTrack() {
    return QTest::qWaitFor([&] { return !Announced.got.empty(); }, 30000);
  }

  DispatchScope dispatch;
  Names Announced;
  std::optional<TQVMultiElementEx> Box;
};

TEST_F(AudioPlayerTest, TheStoredTrackStartsBySelfThroughATemporaryFile) {
  ASSERT_TRUE(WaitForStoredTrack());
  ASSERT_EQ(Announced.got.size(), 1u);
  const std::string name = Announced.got[0];
  const fs::path path(name);
  EXPECT_EQ(path.parent_path().string() + "/", TempDir());
  const std::string file = path.filename().string();
  EXPECT_EQ(file.substr(0, 3), "tmp");
  EXPECT_EQ(file.substr(file.size() - 3), "mp3");
  EXPECT_EQ(FileBytes(name), *ReadStoredResource("STREAM0"));
  // Started: the disk driver, with no delay between blocks, may have
  // played the whole track by the time a busy machine looks, so what is
  // asked is that it started and that its samples reached the output.
  EXPECT_NE(Stream(), 0u);
  EXPECT_TRUE(QTest::qWaitFor(OutputHasSound, 30000)) << "samples reach the disk output";
  QTest::qWait(60);
  EXPECT_EQ(Announced.got.size(), 1u) << "the auto-start ticks once";
  EXPECT_FALSE(Scheme().AutoStartTimer->IsRunning());
}

TEST_F(AudioPlayerTest, StopRestartAndClose) {
  ASSERT_TRUE(WaitForStoredTrack());
  const std::string first = Announced.got[0];
  const uint32_t firstStream = Stream();

  Input(audio_player::kRestart);  // "I>" while the track plays
  ASSERT_EQ(Announced.got.size(), 2u);
  const std::string second = Announced.got[1];
  EXPECT_NE(second, first) << "a new temporary copy";
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  EXPECT_FALSE(Audio().IsPlaying(firstStream));
  EXPECT_TRUE(Playing());

  Input(audio_player::kStop);  // "[o]"
  EXPECT_EQ(Stream(), 0u);
  EXPECT_EQ(Announced.got.size(), 2u) << "nothing is announced";
  EXPECT_TRUE(fs::exists(second)) << "the file stays until the program closes";

  Input(audio_player::kRestart);  // "I>" after "[o]" starts the stored track again
  EXPECT_EQ(Announced.got.size(), 3u);
  EXPECT_TRUE(Playing());
  const std::string third = Announced.got[2];

  EXPECT_EQ(Announced.stored, (std::vector<int>{1, 1, 1})) << "each is the stored track";

  Input(audio_player::kClose);  // the control window closes
  EXPECT_EQ(Stream(), 0u);
  EXPECT_FALSE(fs::exists(third));
  EXPECT_EQ(Scheme().TrackTempFile->CurrentFileName(), "");
}

TEST_F(AudioPlayerTest, LoadMp3PlaysThePickedFile) {
  ASSERT_TRUE(WaitForStoredTrack());
  const std::string stored = Announced.got[0];
  const std::string good = TempDir() + "picked.mp3";
  WriteFile(good, *ReadStoredResource("STREAM0"));
  const std::string damaged = TempDir() + "damaged.mp3";
  WriteFile(damaged, std::vector<uint8_t>(4000, 0x3C));

  std::vector<TDialogRequest> asked;
  std::string answer;
  SetDialogResponder([&](const TDialogRequest& r) {
    asked.push_back(r);
    return TDialogAnswer{0, answer};
  });

  answer = good;
  Input(audio_player::kLoadTrack);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Open Dialog");
  EXPECT_EQ(asked[0].Filter, "*.mp3");
  EXPECT_EQ(asked[0].StartFolder, ".");
  EXPECT_EQ(Announced.got, (std::vector<std::string>{stored, good}));
  EXPECT_TRUE(Playing());
  EXPECT_TRUE(fs::exists(stored)) << "the stored track's file is left alone";

  answer.clear();  // cancelled: nothing changes
  const uint32_t playing = Stream();
  Input(audio_player::kLoadTrack);
  EXPECT_EQ(Announced.got.size(), 2u);
  EXPECT_EQ(Stream(), playing);
  EXPECT_TRUE(Playing());

  // Files that cannot be played: nothing plays and nothing is announced,
  // so the tag display does not bring the previous track's title back.
  const std::string empty = TempDir() + "empty.mp3";
  WriteFile(empty, {});
  const std::string text = TempDir() + "text.mp3";
  const std::string words = "This is not a song, only a few words of text.\n";
  WriteFile(text, std::vector<uint8_t>(words.begin(), words.end()));
  const std::string truncated = TempDir() + "truncated.mp3";
  const auto whole = *ReadStoredResource("STREAM0");
  WriteFile(truncated, std::vector<uint8_t>(whole.begin(), whole.begin() + 300));
  for (const std::string& bad : {damaged, empty, text, truncated}) {
    SCOPED_TRACE(bad);
    answer = bad;
    Input(audio_player::kLoadTrack);
    EXPECT_EQ(Announced.got.size(), 2u) << "announced: " << Announced.got.back();
    EXPECT_EQ(Stream(), 0u);
    EXPECT_FALSE(Audio().IsPlaying(playing));
  }

  answer = good;  // a good one after them is announced as before
  Input(audio_player::kLoadTrack);
  EXPECT_EQ(Announced.got, (std::vector<std::string>{stored, good, good}));
  EXPECT_TRUE(Playing());

  // "I>" after a file of the user's plays the stored track, and says so:
  // its labels must not keep the picked file's texts.
  Input(audio_player::kRestart);
  ASSERT_EQ(Announced.got.size(), 4u);
  EXPECT_EQ(Announced.stored, (std::vector<int>{1, 0, 0, 1}));
  EXPECT_TRUE(Playing());
}

}  // namespace audio_player_test
