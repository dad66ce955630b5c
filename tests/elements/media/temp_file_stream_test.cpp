// The temporary-file element: the names it makes, exclusive creation (a
// file or link planted at a name it tries is never opened), failures that
// leave nothing behind, and removal on Delete, destruction and program end.

#include <gtest/gtest.h>

#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "elements/media/temp_file_stream.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "engine/win/program.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/test_support.h"

namespace {

using TempFile = LogicTest;
using V = std::vector<std::string>;

TMemoryStream Bytes(size_t count, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return TMemoryStream(std::move(bytes));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The names in the test's temporary folder that begin with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(TempDir().c_str())) {
    while (dirent* entry = readdir(dir))
      if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.push_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

// Saves through a link, so the forwarded OnSaved is delivered.
struct Saver {
  TQVTempFileStream element;
  Spy saved;
  Saver(std::string prefix, std::string ext) {
    element.Prefix = std::move(prefix);
    element.Ext = std::move(ext);
    Connect<&Spy::Take>(element.OnSaved, &saved);
  }
  void Save(TData v = {}) { FireEvent(LinkTo<&TQVTempFileStream::Save>(&element), v); }
  void Delete() {
    TData v;
    FireEvent(LinkTo<&TQVTempFileStream::Delete>(&element), v);
  }
};

// Candidate digits from a fixed list, the last one repeated.
std::vector<uint32_t> gDigits;
size_t gDigitsUsed = 0;
uint32_t NextDigits() {
  const uint32_t d = gDigits[std::min(gDigitsUsed, gDigits.size() - 1)];
  ++gDigitsUsed;
  return d;
}
struct FixedDigits {
  explicit FixedDigits(std::vector<uint32_t> digits) {
    gDigits = std::move(digits);
    gDigitsUsed = 0;
    TQVTempFileStream::DigitSource = &NextDigits;
  }
  ~FixedDigits() { TQVTempFileStream::DigitSource = nullptr; }
};

TEST_F(TempFile, NamesFolderPrefixDigitsAndExtensionWithoutDot) {
  struct Row {
    std::string prefix, ext, pattern;  // pattern of the name inside the folder
  };
  const std::vector<Row> rows = {
      {"tmp", "mp3", "tmp[0-9A-F]{8}mp3"},
      {"tmp2", "avi", "tmp[0-9A-F]{8}avi"},
      {"tmp", "", "tmp[0-9A-F]{8}\\.tmp"},
      {"ab", ".wav", "ab[0-9A-F]{8}\\.wav"},
      {"", "", "[0-9A-F]{8}\\.tmp"},
      {"Привет", "x", "При[0-9A-F]{8}x"},  // three characters, not three bytes
  };
  TMemoryStream stream = Bytes(1000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix + " / " + row.ext);
    Saver s(row.prefix, row.ext);
    s.element.Stream = &stream;
    s.Save();
    const std::string path = s.element.CurrentFileName();
    ASSERT_EQ(path.rfind(TempDir(), 0), 0u) << path;
    EXPECT_TRUE(std::regex_match(path.substr(TempDir().size()), std::regex(row.pattern))) << path;
    EXPECT_EQ(s.saved.got, (V{"t:" + path}));
    EXPECT_EQ(FileBytes(path), stream.Bytes());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    TData name;
    s.element.FileName(name);
    EXPECT_EQ(name.Text, path);
  }
}

TEST_F(TempFile, EachSaveReplacesTheFileAndAnEmptyStreamDoesNothing) {
  Saver s("tmp", "mp3");
  TMemoryStream first = Bytes(300, 1), second = Bytes(200, 2), empty;

  // The stream from the incoming value (no pin, no property).
  TData v;
  MakeStream(v, &first);
  s.Save(v);
  const std::string firstPath = s.element.CurrentFileName();
  s.element.Stream = &first;  // the property...
  Source pin;
  MakeStream(pin.answer, &second);
  Connect<&Source::Answer>(s.element.StreamPin, &pin);  // ...loses to the pin
  s.Save();
  const std::string secondPath = s.element.CurrentFileName();
  EXPECT_NE(firstPath, secondPath);
  EXPECT_FALSE(Exists(firstPath));
  EXPECT_EQ(FileBytes(secondPath), second.Bytes());
  EXPECT_EQ(FilesStartingWith("tmp").size(), 1u);

  // Nothing to write: the current file stays, nothing is passed on.
  MakeStream(pin.answer, &empty);
  s.Save();
  pin.answer = TData{};  // the pin answers empty: no stream at all
  s.Save();
  EXPECT_EQ(s.element.CurrentFileName(), secondPath);
  EXPECT_TRUE(Exists(secondPath));
  EXPECT_EQ(s.saved.got.size(), 2u);
}

TEST_F(TempFile, FilesAndLinksPlantedAtCandidateNamesAreNeverOpened) {
  const std::string folder = TempDir();
  const std::string planted = folder + "tmp00000001mp3";
  const std::string link = folder + "tmp00000002mp3";
  const std::string target = folder + "victim";
  { std::ofstream(planted) << "planted"; }
  { std::ofstream(target) << "victim"; }
  // Held as a running program holds its own: a file of the shape nobody
  // holds is a killed run's, which the sweep removes.
  const int held = open(planted.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // A dangling link: following it would create its target.
  const std::string dangling = folder + "tmp00000003mp3";
  ASSERT_EQ(symlink((folder + "created-through-link").c_str(), dangling.c_str()), 0);

  TMemoryStream stream = Bytes(100);
  {
    FixedDigits digits({1, 2, 3, 4});
    Saver s("tmp", "mp3");
    s.element.Stream = &stream;
    s.Save();
    EXPECT_EQ(s.element.CurrentFileName(), folder + "tmp00000004mp3");
    EXPECT_EQ(FileBytes(s.element.CurrentFileName()), stream.Bytes());
  }
  EXPECT_EQ(FileBytes(planted), (std::vector<uint8_t>{'p', 'l', 'a', 'n', 't', 'e', 'd'}));
  EXPECT_EQ(FileBytes(target), (std::vector<uint8_t>{'v', 'i', 'c', 't', 'i', 'm'}));
  EXPECT_FALSE(Exists(folder + "created-through-link"));
  struct stat info;
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));

  // Every name it may try is taken: it gives up, leaves the planted file
  // alone and passes nothing on.
  FixedDigits always({1});
  Saver s("tmp", "mp3");
  s.element.Stream = &stream;
  s.Save();
  EXPECT_EQ(gDigitsUsed, size_t(TQVTempFileStream::kNameAttempts));
  EXPECT_TRUE(s.saved.got.empty());
  EXPECT_EQ(s.element.CurrentFileName(), "");
  EXPECT_EQ(FileBytes(planted).size(), 7u);
  close(held);
}

TEST_F(TempFile, AFailedWriteLeavesNoFileAndPassesNothingOn) {
  Saver s("wfl", "mp3");
  TMemoryStream small = Bytes(100), large = Bytes(64 * 1024);
  s.element.Stream = &small;
  s.Save();
  const std::string old = s.element.CurrentFileName();
  ASSERT_TRUE(Exists(old));

  // A file size limit stands in for a full disk: write() fails part way.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  s.element.Stream = &large;
  {
    StderrCapture said;
    s.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    const std::string folder = TempDir().substr(0, TempDir().size() - 1);
    EXPECT_EQ(said.Text(),
              "flickerbox: cannot write a temporary mp3 file in " + folder + ": File too large\n");
  }

  EXPECT_EQ(s.saved.got.size(), 1u) << "only the first save was passed on";
  EXPECT_EQ(s.element.CurrentFileName(), "");
  EXPECT_FALSE(Exists(old)) << "the previous file is replaced even so";
  EXPECT_TRUE(FilesStartingWith("wfl").empty());

  // No temporary folder to create the file in.
  const std::string folder = TempDir();
  {
    StderrCapture said;  // its file is in the test's folder
    ASSERT_EQ(setenv("TMPDIR", (folder + "missing").c_str(), 1), 0);
    s.Save();
    ASSERT_EQ(setenv("TMPDIR", folder.c_str(), 1), 0);
    EXPECT_EQ(said.Text(), "flickerbox: cannot write a temporary mp3 file in " + folder +
                               "missing: No such file or directory\n");
  }
  EXPECT_EQ(s.saved.got.size(), 1u);
  EXPECT_EQ(s.element.CurrentFileName(), "");
}

// A run killed outright leaves its files without their locks: the first
// Save of a later run removes those of its shape, and nothing else.
TEST_F(TempFile, TheFirstSaveRemovesTheFilesOfKilledRuns) {
  const std::string folder = TempDir();
  const std::vector<std::string> stale = {"swp0123ABCDavi", "swpFFFFFFFFavi"};
  const std::string live = folder + "swp11111111avi";
  const std::vector<std::string> others = {"swp0123abcdavi", "swp0123ABCDmp3", "swp0123ABCavi",
                                           "xswp0123ABCDavi", "swp0123ABCDavi.part"};
  for (const std::string& name : stale) std::ofstream(folder + name) << "killed";
  for (const std::string& name : others) std::ofstream(folder + name) << "other";
  { std::ofstream(live) << "live"; }
  const std::string link = folder + "swp22222222avi";
  ASSERT_EQ(symlink(live.c_str(), link.c_str()), 0);
  // A file of the shape that a running program holds (another descriptor
  // of this process takes the lock as another process would).
  const int held = open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  TMemoryStream stream = Bytes(100);
  Saver s("swp", "avi");
  s.element.Stream = &stream;
  s.Save();
  const std::string mine = s.element.CurrentFileName();
  ASSERT_FALSE(mine.empty());
  for (const std::string& name : stale) EXPECT_FALSE(Exists(folder + name)) << name;
  for (const std::string& name : others) EXPECT_TRUE(Exists(folder + name)) << name;
  EXPECT_TRUE(Exists(live));
  EXPECT_TRUE(Exists(link));
  close(held);

  // Its own file is held while it lives: another run's sweep leaves it.
  const int probe = open(mine.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  EXPECT_NE(flock(probe, LOCK_EX | LOCK_NB), 0);
  s.Delete();
  EXPECT_FALSE(Exists(mine));
  close(probe);
}

TEST_F(TempFile, DeleteAndDestructionRemoveTheFile) {
  TMemoryStream stream = Bytes(10);
  std::string path;
  {
    Saver s("del", "");
    s.element.Stream = &stream;
    s.Save();
    path = s.element.CurrentFileName();
    ASSERT_TRUE(Exists(path));
    s.Delete();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(s.element.CurrentFileName(), "");
    s.Delete();  // nothing left to remove
    s.Save();
    path = s.element.CurrentFileName();
    ASSERT_TRUE(Exists(path));
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(FilesStartingWith("del").empty());
}

// The display going away ends the process through exit() with the scheme
// never destroyed: the files of live elements go all the same, and a file
// already deleted is not touched again.
TEST_F(TempFile, ExitRemovesTheFilesOfLiveElements) {
  EXPECT_EXIT(
      {
        TMemoryStream stream = Bytes(10);
        auto* kept = new Saver("ext", "mp3");
        auto* deleted = new Saver("exd", "");
        kept->element.Stream = &stream;
        deleted->element.Stream = &stream;
        kept->Save();
        deleted->Save();
        deleted->Delete();
        if (FilesStartingWith("ext").size() != 1) std::_Exit(3);
        std::exit(1);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_TRUE(FilesStartingWith("ext").empty());
  EXPECT_TRUE(FilesStartingWith("exd").empty());
}

// The program with one form and a temporary-file element that writes its
// file as soon as the loop runs and then sends the process a signal.
int gSignal = 0;
std::string gSavedPath;
TMemoryStream gTrack = Bytes(5000);

class SignalledScheme : public TSchemeBase {
 public:
  SignalledScheme() {
    TQVMainForm* form = Add<TQVMainForm>(nullptr);
    form->SetCaption("main");
    form->Init();
    TQVTempFileStream* file = Add<TQVTempFileStream>();
    file->Prefix = "sig";
    file->Ext = "mp3";
    file->Stream = &gTrack;
    QTimer::singleShot(0, [file] {
      TData v;
      file->Save(v);
      gSavedPath = file->CurrentFileName();
      raise(gSignal);
    });
  }
};

std::unique_ptr<TSchemeBase> BuildSignalledScheme() { return std::make_unique<SignalledScheme>(); }

TEST(TempFileAtProgramEnd, SigintAndSigtermRemoveTheFile) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    gSignal = sig;
    gSavedPath.clear();
    char name[] = "flickerbox";
    char* argv[] = {name, nullptr};
    EXPECT_EQ(RunProgram(1, argv, &BuildSignalledScheme), 0);
    EXPECT_EQ(gSavedPath.rfind(TempDir() + "sig", 0), 0u) << "the file was written";
    EXPECT_FALSE(Exists(gSavedPath));
    EXPECT_TRUE(FilesStartingWith("sig").empty());
  }
}

}  // namespace
