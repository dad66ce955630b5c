// Presets: every value of the control window saved and loaded back, and the
// lines a hand-edited file gets wrong, each named while the rest loads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/preset.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "platform/desktop/dialogs.h"
#include "schemes/control_window_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {
class PresetTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetDialogResponder([](const TDialogRequest&) { return TDialogAnswer{1, ""}; });
  }
  void TearDown() override { SetDialogResponder(previous_); }
  std::unique_ptr<TControlWindowScheme> NewScheme() {
    auto scheme = std::make_unique<TControlWindowScheme>();
    EnableDispatch();
    return scheme;
  }
  static QLineEdit* Box(TQVEdit* e) { return static_cast<QLineEdit*>(e->Control()); }
  static bool On(TQVWin* w) { return static_cast<QAbstractButton*>(w->Control())->isChecked(); }

 private:
  TDialogResponder previous_;
};

// A fresh window's preset, byte for byte: files written before read the
// same, and the README shows this text.
TEST_F(PresetTest, AFreshWindowWritesTheKnownFile) {
  auto s = NewScheme();
  EXPECT_EQ(PresetOf(*s),
            "# Flickerbox preset: the control window's values\n"
            "division = 6\nsource_width = 200\nsource_height = 200\nframe_period_ms = 100\n"
            "intensity = 20\nframes_from_sound = false\nrandom_placement = true\n"
            "random_sampling = true\nfilters = false\nrandom_filters = false\n"
            "blur_radius = 5\nglow = false\nnegative = false\npictures = true\n"
            "rotation = true\npicture_width = 200\npicture_height = 200\nstep = 10\n"
            "tag_delay_ms = 10000\nsound_events = bursts\nsource = video\n");
  // What the window only shows is no key.
  const std::vector<std::string> problems = ApplyPreset(*s, "burst_count = 3\n");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "line 1: unknown key 'burst_count' (ignored)");
}

TEST_F(PresetTest, EveryValueComesBack) {
  auto a = NewScheme();
  // Defaults first: a fresh window's preset.
  const std::string defaults = PresetOf(*a);
  EXPECT_NE(defaults.find("division = 6\n"), std::string::npos) << defaults;
  EXPECT_NE(defaults.find("random_placement = true\n"), std::string::npos) << defaults;
  EXPECT_NE(defaults.find("filters = false\n"), std::string::npos) << defaults;

  // Every key changed from its default.
  const std::string changed =
      "division = 5\nsource_width = 150\nsource_height = 120\nframe_period_ms = 250\n"
      "intensity = 7\nframes_from_sound = true\nrandom_placement = false\n"
      "random_sampling = false\nfilters = true\nrandom_filters = true\nblur_radius = 3\n"
      "glow = true\nnegative = true\npictures = false\nrotation = false\npicture_width = 90\n"
      "picture_height = 80\nstep = 4\ntag_delay_ms = 3000\nsound_events = half_beats\n"
      "source = picture\n";
  EXPECT_EQ(ApplyPreset(*a, changed), std::vector<std::string>{});
  const std::string saved = PresetOf(*a);
  EXPECT_EQ(saved, "# Flickerbox preset: the control window's values\n" + changed);
  DisableDispatch();
  a.reset();

  auto b = NewScheme();
  EXPECT_EQ(ApplyPreset(*b, saved), std::vector<std::string>{});
  EXPECT_EQ(PresetOf(*b), saved);
  EXPECT_EQ(Box(b->IntensityBox)->text(), "7");
  EXPECT_TRUE(On(b->GlowCheck));
  auto* selector = static_cast<TSourceSelectorScheme*>(b->SourceSelector->Current->Scheme);
  EXPECT_TRUE(On(selector->PictureRadio));
  EXPECT_TRUE(On(b->HalfBeatEventsRadio));
  DisableDispatch();
}

TEST_F(PresetTest, BadLinesAreNamedAndTheRestLoads) {
  auto s = NewScheme();
  const std::vector<std::string> problems = ApplyPreset(*s,
                                                        "# made by hand\n"
                                                        "[control window]\n"
                                                        "division = 4\n"
                                                        "colour = blue\n"
                                                        "intensity = lots\n"
                                                        "glow = perhaps\n"
                                                        "just words\n"
                                                        "source = television\n"
                                                        "  negative   =   TRUE  \n"
                                                        "step = 0x0C\n");
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "line 4: unknown key 'colour' (ignored)",
                          "line 5: intensity: not a whole number: 'lots'",
                          "line 6: glow: not true or false: 'perhaps'",
                          "line 7: not a 'key = value' line: 'just words'",
                          "line 8: source: not picture, video or camera: 'television'",
                      }));
  EXPECT_EQ(Box(s->DivisionBox)->text(), "4");
  EXPECT_EQ(Box(s->IntensityBox)->text(), "20");  // kept
  // Spaces around the key and the value are dropped, and TRUE counts in upper case.
  EXPECT_TRUE(On(s->NegativeCheck));
  // Whole numbers may be hexadecimal: 0x0C is 12.
  EXPECT_EQ(Box(s->StepBox)->text(), "12");
  DisableDispatch();
}

// Numbers are read as the boxes read them: what would wrap past 32 bits or
// lies beyond a box's range is refused with a line, and the box keeps its
// value.
TEST_F(PresetTest, NumbersThatDoNotFitAreRefusedAndSaid) {
  auto s = NewScheme();
  struct Row {
    const char* line;
    TQVEdit* box;
    const char* said;  // "" = taken
    const char* kept;
  };
  const Row rows[] = {
      {"intensity = 4294967297", s->IntensityBox,
       "intensity: out of range: '4294967297' (the box takes -2147483648 to 1000; it keeps 20)",
       "20"},
      {"intensity = 99999999999999999999", s->IntensityBox,
       "intensity: out of range: '99999999999999999999' (the box takes -2147483648 to 1000; it "
       "keeps 20)",
       "20"},
      {"intensity = 0x100000006", s->IntensityBox,
       "intensity: out of range: '0x100000006' (the box takes -2147483648 to 1000; it keeps 20)",
       "20"},
      {"intensity = 5000", s->IntensityBox,
       "intensity: out of range: '5000' (the box takes -2147483648 to 1000; it keeps 20)", "20"},
      {"division = 3000000000", s->DivisionBox,
       "division: out of range: '3000000000' (the box takes -2147483648 to 2147483647; it keeps "
       "6)",
       "6"},
      {"tag_delay_ms = 2147483648", s->TagDelayBox,
       "tag_delay_ms: out of range: '2147483648' (the box takes -2147483648 to 2147483647; it "
       "keeps 10000)",
       "10000"},
      {"frame_period_ms = 4294967396", s->FramePeriodBox,
       "frame_period_ms: out of range: '4294967396' (the box takes -2147483648 to 2147483647; it "
       "keeps 100)",
       "100"},
      {"tag_delay_ms = 2147483647", s->TagDelayBox, "", "2147483647"},
      {"step = -2147483648", s->StepBox, "", "-2147483648"},
      {"intensity = 1000", s->IntensityBox, "", "1000"},
      {"intensity = $3E7", s->IntensityBox, "", "999"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    const std::vector<std::string> problems = ApplyPreset(*s, std::string(row.line) + "\n");
    if (*row.said) {
      EXPECT_EQ(problems, std::vector<std::string>{std::string("line 1: ") + row.said});
    } else {
      EXPECT_EQ(problems, std::vector<std::string>{});
    }
    EXPECT_EQ(Box(row.box)->text().toStdString(), row.kept);
  }
  DisableDispatch();
}

// A byte-order mark before the first key is skipped; words count the same
// in either case, keys, switches and sources alike; what the file holds is
// echoed with its control characters escaped, never raw to the terminal.
TEST_F(PresetTest, MarksCaseAndControlCharacters) {
  auto s = NewScheme();
  EXPECT_EQ(ApplyPreset(*s,
                        "\xEF\xBB\xBF"
                        "division = 3\nGlow = TRUE\nSource = Picture\n"
                        "Random_Placement = Off\n"),
            std::vector<std::string>{});
  EXPECT_EQ(Box(s->DivisionBox)->text(), "3");
  EXPECT_TRUE(On(s->GlowCheck));
  EXPECT_FALSE(On(s->PlaceRandomCheck));
  auto* selector = static_cast<TSourceSelectorScheme*>(s->SourceSelector->Current->Scheme);
  EXPECT_TRUE(On(selector->PictureRadio));

  const std::vector<std::string> problems = ApplyPreset(*s,
                                                        "glow = \x1b]0;owned\x07\n"
                                                        "source = \x1b[2Jvideo\n"
                                                        "step = 1\x08\x08\x7f\n"
                                                        "col\x1b[31mour = blue\n"
                                                        "\x1b[1A\x1b[Kno equals sign\n"
                                                        "negative = \xc2\x9b"
                                                        "6n and \xff\xfe and caf\xc3\xa9\n");
  EXPECT_EQ(
      problems,
      (std::vector<std::string>{
          "line 1: glow: not true or false: '\\x1b]0;owned\\x07'",
          "line 2: source: not picture, video or camera: '\\x1b[2Jvideo'",
          "line 3: step: not a whole number: '1\\x08\\x08\\x7f'",
          "line 4: unknown key 'col\\x1b[31mour' (ignored)",
          "line 5: not a 'key = value' line: '\\x1b[1A\\x1b[Kno equals sign'",
          "line 6: negative: not true or false: '\\xc2\\x9b6n and \\xff\\xfe and caf\xc3\xa9'",
      }));
  for (const std::string& line : problems)
    for (char c : line) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << line;
  DisableDispatch();
}

TEST_F(PresetTest, FilesAreReadWithCareAndWrittenWhole) {
  const std::string dir = TempDir();
  std::string text, error;
  struct Row {
    std::string path;
    std::string why;
  };
  std::ofstream(dir + "big.ini") << std::string(kMaxPresetBytes + 1, '#');
  for (const Row& row : std::vector<Row>{{dir + "missing.ini", "cannot read"},
                                         {dir, "not a file"},
                                         {"/dev/zero", "not a file"},
                                         {dir + "big.ini", "too large"}}) {
    SCOPED_TRACE(row.path);
    EXPECT_FALSE(ReadPresetFile(row.path, &text, &error));
    EXPECT_NE(error.find(row.why), std::string::npos) << error;
  }
  ASSERT_TRUE(WritePresetFile(dir + "good.ini", "division = 3\n", &error)) << error;
  ASSERT_TRUE(ReadPresetFile(dir + "good.ini", &text, &error)) << error;
  EXPECT_EQ(text, "division = 3\n");
  EXPECT_FALSE(WritePresetFile(dir + "no/such/folder/p.ini", "x", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// A save onto a full disk fails and says why; the preset there before stays
// byte for byte, a new name is not made, and no temporary file is left.
TEST(PresetFiles, AFailedSaveKeepsTheOldFileAndLeavesNothing) {
  const std::string dir = TempDir() + "small";
  SmallDisk disk(dir, 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
  const std::string old = dir + "/calm.ini";
  const std::string before = "# Flickerbox preset: the control window's values\ndivision = 4\n";
  PutText(old, before);
  disk.Fill();
  std::string preset;
  for (int i = 0; i < 30; ++i) preset += "division = " + std::to_string(i % 9 + 1) + "\n";
  for (const std::string& path : {old, dir + "/new.ini"}) {
    SCOPED_TRACE(path);
    std::string error;
    EXPECT_FALSE(WritePresetFile(path, preset, &error));
    EXPECT_NE(error.find("cannot write the preset " + path + ": No space left on device"),
              std::string::npos)
        << error;
  }
  EXPECT_EQ(FileText(old), before);
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"calm.ini"});
}

// What is not a regular file is refused and left as it is (a device node, a
// FIFO, a folder, links to them); a link to a regular file is written
// through, its target replaced beside it, and stays a link.
TEST(PresetFiles, OnlyRegularFilesAreWrittenAndLinksAreFollowed) {
  const std::string dir = TempDir() + "targets/";
  std::filesystem::create_directories(dir + "folder.ini");
  std::filesystem::create_directories(dir + "elsewhere");
  ASSERT_EQ(::mkfifo((dir + "fifo.ini").c_str(), 0600), 0);
  ::symlink("fifo.ini", (dir + "to-fifo.ini").c_str());
  ::symlink("folder.ini", (dir + "to-folder.ini").c_str());
  ::symlink("nothing.ini", (dir + "to-nothing.ini").c_str());
  const bool device = MakeNullDevice(dir + "null");
  if (device) ::symlink("null", (dir + "to-device.ini").c_str());
  struct Row {
    const char* name;
    mode_t type;  // what the name is, and stays
  };
  std::vector<Row> rows = {{"fifo.ini", S_IFIFO},
                           {"folder.ini", S_IFDIR},
                           {"to-fifo.ini", S_IFLNK},
                           {"to-folder.ini", S_IFLNK},
                           {"to-nothing.ini", S_IFLNK}};
  if (device) rows.push_back({"to-device.ini", S_IFLNK});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string error;
    EXPECT_FALSE(WritePresetFile(dir + row.name, "division = 3\n", &error));
    EXPECT_NE(error.find("cannot write the preset " + dir + row.name + ": "), std::string::npos)
        << error;
    struct stat info;
    ASSERT_EQ(::lstat((dir + row.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, row.type);
  }
  struct stat node;
  ASSERT_EQ(::lstat((dir + "fifo.ini").c_str(), &node), 0);
  EXPECT_TRUE(S_ISFIFO(node.st_mode));
  if (device) {
    ASSERT_EQ(::lstat((dir + "null").c_str(), &node), 0);
    EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device node was replaced";
  }

  PutText(dir + "elsewhere/real.ini", "division = 2\n");
  ::chmod((dir + "elsewhere/real.ini").c_str(), 0640);
  ASSERT_EQ(::symlink("elsewhere/real.ini", (dir + "link.ini").c_str()), 0);
  std::string error;
  ASSERT_TRUE(WritePresetFile(dir + "link.ini", "division = 5\n", &error)) << error;
  EXPECT_EQ(FileText(dir + "elsewhere/real.ini"), "division = 5\n");
  ASSERT_EQ(::lstat((dir + "link.ini").c_str(), &node), 0);
  EXPECT_TRUE(S_ISLNK(node.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(std::filesystem::read_symlink(dir + "link.ini"), "elsewhere/real.ini");
  ASSERT_EQ(::stat((dir + "elsewhere/real.ini").c_str(), &node), 0);
  EXPECT_EQ(node.st_mode & 07777, 0640u) << "the file keeps its permissions";
  EXPECT_EQ(SmallDisk::NamesIn(dir + "elsewhere"), std::vector<std::string>{"real.ini"});
}

// The name is swapped for a FIFO without a writer and back to a file while
// it is read: every read answers the file's text or refuses, and none waits
// in the FIFO (a read that checks the name, then opens it again, would).
TEST(PresetFiles, ANameSwappedWhileItIsReadIsCheckedOnWhatWasOpened) {
  std::filesystem::create_directories(TempDir() + "swap");
  const std::string path = TempDir() + "swap/p.ini";
  const std::string text = "division = 4\n";
  NameSwapper swapper(path, text);
  int refused = 0;
  for (int i = 0; i < 3000 && !HasFailure(); ++i) {
    std::string got, error;
    if (ReadPresetFile(path, &got, &error)) {
      EXPECT_EQ(got, text) << "read " << i;
    } else {
      ++refused;
      EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    }
    swapper.Progress();
  }
  EXPECT_EQ(swapper.Stuck(), 0) << "a read waited in the FIFO";
  RecordProperty("refused", refused);
}
}  // namespace
