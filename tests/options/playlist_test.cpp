// The playlist: what --play and plain file names make of tracks, folders
// and .m3u lists, and the tracks played one after another on the real
// audio engine (SDL's disk driver, faster than real time), through the
// scheme's own player, with its buttons and keys.
#include "app/playlist.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/playlist_player.h"
#include "elements/controls/button.h"
#include "elements/controls/edit.h"
#include "elements/logic/timer.h"
#include "elements/media/bass_stream_create_file.h"
#include "engine/win/main_form.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/dialogs.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace playlist_test {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A short tone of `seconds` as an MP3 with its title.
bool MakeTrack(const std::string& path, double seconds, const std::string& title) {
  const std::string command =
      "ffmpeg -loglevel error -y -f lavfi -i sine=f=440:d=" + std::to_string(seconds) +
      " -metadata title='" + title + "' '" + path + "'";
  return std::system(command.c_str()) == 0;
}

TEST(Playlist, TracksFoldersAndLists) {
  const std::string dir = TempDir() + "music/";
  Write(dir + "album/02 b.mp3", "b");
  Write(dir + "album/01 a.FLAC", "a");
  Write(dir + "album/cover.jpg", "picture");
  Write(dir + "album/cd2/01 c.ogg", "c");
  Write(dir + "lists/mix.m3u",
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:3,A\r\n../album/01 a.FLAC\r\n\r\n  /abs/x.wav  \r\n"
        "file:///abs/with%20space.mp3\nhttp://radio.example/stream.mp3\n");
  std::vector<std::string> tracks;
  StderrCapture err;
  ASSERT_EQ(AddToPlaylist(dir + "album", tracks), "");
  ASSERT_EQ(AddToPlaylist(dir + "lists/mix.m3u", tracks), "");
  ASSERT_EQ(AddToPlaylist(dir + "album/cover.jpg", tracks), "") << "a file is a track, as named";
  const std::vector<std::string> wanted = {
      dir + "album/01 a.FLAC", dir + "album/02 b.mp3", dir + "album/cd2/01 c.ogg",
      dir + "album/01 a.FLAC", "/abs/x.wav",           "/abs/with space.mp3",
      dir + "album/cover.jpg"};
  EXPECT_EQ(tracks, wanted);
  EXPECT_NE(err.Text().find("not a local file, passed over: http://radio.example/stream.mp3"),
            std::string::npos)
      << err.Text();

  // Relative names become whole paths.
  const fs::path before = fs::current_path();
  fs::current_path(dir + "album");
  tracks.clear();
  EXPECT_EQ(AddToPlaylist("02 b.mp3", tracks), "");
  fs::current_path(before);
  EXPECT_EQ(tracks, std::vector<std::string>{dir + "album/02 b.mp3"});

  // What cannot be followed at all: one line each, nothing added.
  Write(dir + "empty/readme.txt", "no music");
  Write(dir + "comments.m3u", "#EXTM3U\n# nothing\n");
  const std::string fifo = dir + "pipe.m3u";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Row {
    std::string source, says;
  };
  const Row refused[] = {
      {dir + "missing.mp3", "no such file or folder: "},
      {dir + "empty", "no track in the folder "},
      {dir + "comments.m3u", "no track in the playlist "},
      {fifo, "the playlist is not a regular file: "},
  };
  for (const Row& row : refused) {
    tracks.clear();
    const std::string why = AddToPlaylist(row.source, tracks);
    EXPECT_EQ(why.rfind(row.says, 0), 0u) << why;
    EXPECT_NE(why.find(row.source), std::string::npos) << why;
    EXPECT_TRUE(tracks.empty()) << row.source;
  }
}

// The control window's scheme with its player on the process's engine, the
// stored track kept out of the way, and a playlist player over it.
class PlaylistPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is missing";
    if (RealTime()) {
      const char* delay = std::getenv("SDL_DISKAUDIODELAY");
      savedDelay_ = delay ? delay : "";
      unsetenv("SDL_DISKAUDIODELAY");
    }
    Audio().Init(-1, 44100);
    Audio().Start();
    scheme_ = std::make_unique<TControlWindowScheme>();
    Player().AutoStartTimer->SetEnable(0);
  }
  void TearDown() override {
    SetDialogResponder(nullptr);
    playlist_.reset();
    scheme_.reset();
    Audio().Shutdown();
    if (RealTime() && !savedDelay_.empty()) setenv("SDL_DISKAUDIODELAY", savedDelay_.c_str(), 1);
  }
  // The tracks play at their own pace (SDL's disk driver waits as a sound
  // card would), for a test that must see a track still playing.
  virtual bool RealTime() const { return false; }
  TAudioPlayerScheme& Player() {
    return *static_cast<TAudioPlayerScheme*>(scheme_->AudioPlayer->Current->Scheme);
  }
  void Start(std::vector<std::string> tracks) {
    playlist_ = std::make_shared<TPlaylistPlayer>(*scheme_, std::move(tracks));
    playlist_->Install();
    playlist_->SetChanged([this] {
      if (playlist_->Now().Number != started_.size() && playlist_->Now().Playing)
        started_.push_back(playlist_->Now().File);
    });
    playlist_->Start();
  }
  void Click(TQVButton* button) { static_cast<QAbstractButton*>(button->Control())->click(); }
  void Key(const char* sequence) {
    for (QShortcut* s : scheme_->ControlForm->Control()->findChildren<QShortcut*>())
      if (s->key() == QKeySequence(QString::fromLatin1(sequence))) emit s->activated();
  }
  bool WaitForStarts(size_t count, int ms = 120000) {
    return QTest::qWaitFor([&] { return started_.size() >= count; }, ms);
  }

  DispatchScope dispatch_;
  std::unique_ptr<TControlWindowScheme> scheme_;
  std::shared_ptr<TPlaylistPlayer> playlist_;
  std::vector<std::string> started_;
  std::string savedDelay_;
};

class PlaylistPlayerAtItsPace : public PlaylistPlayerTest {
 protected:
  bool RealTime() const override { return true; }
};

// Each end hands over to the GUI thread, which starts the next track: two
// hundred short tracks in a row, and round again, without a hang.
TEST_F(PlaylistPlayerTest, TwoHundredShortTracksInARowAndRoundAgain) {
  const std::string dir = TempDir();
  ASSERT_TRUE(MakeTrack(dir + "tone.mp3", 0.2, "Tone"));
  std::vector<std::string> tracks;
  for (int i = 0; i < 200; ++i) {
    const std::string name = dir + "track-" + std::to_string(i) + ".mp3";
    fs::copy_file(dir + "tone.mp3", name);
    tracks.push_back(name);
  }
  Start(tracks);
  ASSERT_TRUE(WaitForStarts(203)) << started_.size() << " tracks started";
  for (size_t i = 0; i < 203; ++i) ASSERT_EQ(started_[i], tracks[i % 200]) << i;
  EXPECT_TRUE(playlist_->Now().Playing);
  Click(scheme_->StopButton);
  EXPECT_FALSE(playlist_->Now().Playing);
  const size_t stopped = started_.size();
  QTest::qWait(500);
  EXPECT_EQ(started_.size(), stopped) << "\"[o]\" stops the list";
}

TEST_F(PlaylistPlayerTest, ATrackThatCannotBePlayedIsSkippedAndOnlySuchTracksStop) {
  const std::string dir = TempDir();
  ASSERT_TRUE(MakeTrack(dir + "good.mp3", 0.2, "Good"));
  Write(dir + "bad.mp3", "not a track at all");
  {
    StderrCapture err;
    Start({dir + "bad.mp3", dir + "good.mp3", dir + "missing.mp3"});
    ASSERT_TRUE(WaitForStarts(3));
    EXPECT_EQ(started_[0], dir + "good.mp3");
    EXPECT_EQ(started_[1], dir + "good.mp3");
    EXPECT_NE(err.Text().find("cannot play the track " + dir + "bad.mp3"), std::string::npos);
    EXPECT_NE(err.Text().find("cannot play the track " + dir + "missing.mp3"), std::string::npos);
    Click(scheme_->StopButton);
  }
  started_.clear();
  StderrCapture err;
  Start({dir + "bad.mp3", dir + "missing.mp3"});
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return err.Text().find("no track of the playlist can be played") != std::string::npos;
      },
      30000));
  QTest::qWait(300);
  const std::string said = err.Text();
  size_t lines = 0;
  for (size_t at = said.find("cannot play the track"); at != std::string::npos;
       at = said.find("cannot play the track", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << "one round, then it stops:\n" << said;
  EXPECT_FALSE(playlist_->Now().Playing);
  EXPECT_TRUE(started_.empty());
}

// "I>" restarts the current track, the keys go to the next and the previous
// one, and "загрузка mp3" plays the one file picked; the list then waits.
TEST_F(PlaylistPlayerAtItsPace, ButtonsAndKeys) {
  const std::string dir = TempDir();
  std::vector<std::string> tracks;
  for (const char* name : {"a", "b", "c"}) {
    tracks.push_back(dir + name + ".mp3");
    ASSERT_TRUE(MakeTrack(tracks.back(), 60, name));
  }
  ASSERT_TRUE(MakeTrack(dir + "picked.mp3", 0.5, "Picked"));
  Start(tracks);
  ASSERT_TRUE(WaitForStarts(1));
  EXPECT_EQ(playlist_->Now().Tags.Title, "a");
  // Typed as a person types it, with the focus in a number box: the box
  // takes nothing of it.
  QWidget* form = scheme_->ControlForm->Control();
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
  auto* box = static_cast<QLineEdit*>(scheme_->DivisionBox->Control());
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Right, Qt::AltModifier);
  ASSERT_TRUE(WaitForStarts(2));
  EXPECT_EQ(box->text().toStdString(), "6");
  EXPECT_EQ(started_.back(), tracks[1]);
  Click(scheme_->RestartButton);
  ASSERT_TRUE(WaitForStarts(4)) << "the stored track, then the current one in its place";
  EXPECT_EQ(started_.back(), tracks[1]);
  EXPECT_FALSE(playlist_->Now().Stored);
  Key(TPlaylistPlayer::kPreviousKey);
  Key(TPlaylistPlayer::kPreviousKey);
  ASSERT_TRUE(WaitForStarts(6));
  EXPECT_EQ(started_.back(), tracks[2]) << "back from the first is the last";

  SetDialogResponder([&](const TDialogRequest&) {
    TDialogAnswer answer;
    answer.Path = dir + "picked.mp3";
    return answer;
  });
  Click(scheme_->LoadMp3Button);
  ASSERT_TRUE(WaitForStarts(7));
  EXPECT_EQ(started_.back(), dir + "picked.mp3");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !playlist_->Now().Playing; }, 30000))
      << "the picked file plays once";
  EXPECT_EQ(started_.size(), 7u);
  playlist_->Next();
  ASSERT_TRUE(WaitForStarts(8));
  EXPECT_EQ(started_.back(), tracks[0]) << "the list goes on after its current track";
}

}  // namespace playlist_test
