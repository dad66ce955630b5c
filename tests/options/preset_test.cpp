// Presets: every value of the control window saved and loaded back, and the
// lines a hand-edited file gets wrong, each named while the rest loads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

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
#include "tests/support/test_support.h"

namespace {
class PresetTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetDialogResponder([](const TDialogRequest&) { return TDialogAnswer{1, ""}; });
  }
  void TearDown() override { SetDialogResponder(previous_); }
  std::unique_ptr<TClassMainForm_1FF8B90> NewScheme() {
    auto scheme = std::make_unique<TClassMainForm_1FF8B90>();
    EnableDispatch();
    return scheme;
  }
  static QLineEdit* Box(TQVEdit* e) { return static_cast<QLineEdit*>(e->Control()); }
  static bool On(TQVWin* w) { return static_cast<QAbstractButton*>(w->Control())->isChecked(); }

 private:
  TDialogResponder previous_;
};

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
      "picture_height = 80\nstep = 4\ntag_delay_ms = 3000\nsource = picture\n";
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
  auto* selector = static_cast<TClassChildPanelEx_3B55A10*>(b->SourceSelector->Current->Scheme);
  EXPECT_TRUE(On(selector->PictureRadio));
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
  EXPECT_TRUE(On(s->NegativeCheck));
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
  EXPECT_EQ(ApplyPreset(*s, "\xEF\xBB\xBF" "division = 3\nGlow = TRUE\nSource = Picture\n"
                            "Random_Placement = Off\n"),
            std::vector<std::string>{});
  EXPECT_EQ(Box(s->DivisionBox)->text(), "3");
  EXPECT_TRUE(On(s->GlowCheck));
  EXPECT_FALSE(On(s->PlaceRandomCheck));
  auto* selector = static_cast<TClassChildPanelEx_3B55A10*>(s->SourceSelector->Current->Scheme);
  EXPECT_TRUE(On(selector->PictureRadio));

  const std::vector<std::string> problems = ApplyPreset(
      *s,
      "glow = \x1b]0;owned\x07\n"
      "source = \x1b[2Jvideo\n"
      "step = 1\x08\x08\x7f\n"
      "col\x1b[31mour = blue\n"
      "\x1b[1A\x1b[Kno equals sign\n"
      "negative = \xc2\x9b" "6n and \xff\xfe and caf\xc3\xa9\n");
  EXPECT_EQ(problems,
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
}  // namespace
