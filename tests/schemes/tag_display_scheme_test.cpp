#include "schemes/tag_display_scheme.h"

#include <gtest/gtest.h>

#include <QTest>

#include <fstream>
#include <string>
#include <vector>

#include "elements/logic/switch.h"
#include "elements/logic/timer.h"
#include "platform/process/resource_store.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/probes.h"
#include "tests/support/test_support.h"

namespace tag_display_test {

// Writes a small "track": some bytes, then an ID3 v1 tag when a title is
// given.
std::string WriteTrack(const std::string& name, const std::string& title = {},
                       const std::string& artist = {}) {
  // An ID3 v1 tag is the last 128 bytes of a file: "TAG", 30 bytes of title from offset 3, then 30
  // of artist from offset 33. Each replace swaps equal lengths, so the block stays 128 bytes; a
  // title over 30 characters would run into the artist. An artist without a title writes no tag.
  const std::string path = TempDir() + name;
  std::ofstream out(path, std::ios::binary);
  out << std::string(300, '\x55');
  if (!title.empty()) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, title.size(), title);
    tag.replace(33, artist.size(), artist);
    out << tag;
  }
  return path;
}

// Records every value of one output in order.
struct Log {
  std::vector<TData> values;
  void Take(TData& v) {
    TData copy;
    AssignValue(copy, v);
    values.push_back(copy);
  }
  std::vector<int> Integers() const {
    std::vector<int> out;
    for (const TData& v : values) out.push_back(ToInteger(v));
    return out;
  }
};

// The tag display in a container, with its outputs logged and its delay pin
// answering `Delay`.
class TagDisplayTest : public testing::Test {
 protected:
  TagDisplayTest() {
    Box.SetPointCounts(tag_display::kPoints);
    Connect<&Log::Take>(Box.Outputs[tag_display::kLeft], &Left);
    Connect<&Log::Take>(Box.Outputs[tag_display::kTitleVisible], &Visible);
    Connect<&Log::Take>(Box.Outputs[tag_display::kTextsChanged], &Text);
    Connect<&Log::Take>(Box.Outputs[tag_display::kArtistVisible], &ArtistVisible);
    Connect<&probes::Answer::Give>(Box.Pins[tag_display::kHideDelay], &Delay);
    Delay.Value = IntegerValue(10000);
    Box.SetCreateScheme(&CreateSchemeOf<TTagDisplayScheme>);
  }
  TTagDisplayScheme& Scheme() { return *static_cast<TTagDisplayScheme*>(Box.Current->Scheme); }
  void NewTrack(const std::string& path) {
    TData v = TextValue(path);
    Box.Input(v, tag_display::kUserTrack);
  }
  void StoredTrack() {
    TData v = TextValue(TempDir() + "tmpE76D1285mp3");
    Box.Input(v, tag_display::kStoredTrack);
  }
  void SlideSteps(int count) {
    for (int i = 0; i < count; ++i) {
      TData v;
      Box.Input(v, tag_display::kSlideStep);
    }
  }
  std::string DataOut(uint16_t index) {
    TData v;
    Box.DataOut(v, index);
    return ToText(v);
  }

  DispatchScope dispatch;
  TQVMultiElementEx Box{nullptr};
  Log Left, Visible, Text, ArtistVisible;
  probes::Answer Delay;
};

std::vector<int> ExpectedSlide() {
  std::vector<int> out;
  // The first step already moves from 400 to 398, and 12 is included: (398 - 12) / 2 + 1 = 194
  // values.
  for (int x = 398; x >= 12; x -= 2) out.push_back(x);
  return out;
}

TEST_F(TagDisplayTest, TaggedTrackIsPaddedShownAndSlidesTo12) {
  NewTrack(WriteTrack("tagged.mp3", "Title", "Artist"));
  EXPECT_EQ(Text.values.size(), 1u) << "output 2 tells the labels to re-read";
  EXPECT_EQ(DataOut(0), "  Title  ");
  EXPECT_EQ(DataOut(1), "  Artist  ");
  EXPECT_EQ(Visible.Integers(), std::vector<int>{1});
  EXPECT_TRUE(Scheme().TagHideTimer->IsRunning());
  EXPECT_EQ(Scheme().TagHideTimer->Interval(), 10000) << "the delay is read at each track";

  SlideSteps(194);
  EXPECT_EQ(Left.Integers(), ExpectedSlide());
  EXPECT_EQ(Left.Integers().size(), 194u);
  SlideSteps(5);
  EXPECT_EQ(Left.values.size(), 194u) << "the labels rest at 12";
}

TEST_F(TagDisplayTest, NothingHappensBeforeTheFirstTrack) {
  SlideSteps(3);
  EXPECT_TRUE(Left.values.empty());
  EXPECT_EQ(DataOut(0), "");
  EXPECT_EQ(DataOut(1), "");
  TData v;
  Box.DataOut(v, tag_display::kTitle);
  EXPECT_EQ(v.Kind, dtEmpty);
}

TEST_F(TagDisplayTest, EveryTrackShowsItsOwnTexts) {
  // What each start leaves the labels reading, whatever came before:
  // a tagged file, the stored track (the labels' own caption, unpadded), a
  // file without any tag (its name), a tag without an artist.
  struct Step {
    std::string what;
    std::string path;  // empty: the stored track
    std::string title, artist;
    int artistShown;
  };
  const std::string tagged = WriteTrack("tagged.mp3", "Old", "Texts");
  const std::string untagged = WriteTrack("my song.mp3");
  const std::string titleOnly = WriteTrack("title-only.mp3", "Alone");
  const std::vector<Step> steps = {
      {"tagged", tagged, "  Old  ", "  Texts  ", 1},
      {"stored", "", "GLabel", "GLabel", 1},
      {"tagged again", tagged, "  Old  ", "  Texts  ", 1},
      {"untagged", untagged, "  my song  ", "", 0},
      {"stored again", "", "GLabel", "GLabel", 1},
      {"title only", titleOnly, "  Alone  ", "", 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // All but one start while the labels of the one before still show.
    if (&step - steps.data() == 3) {
      TData off;
      Scheme().TagVisible->TurnOff(off);  // as the hide timer would
    }
    Text.values.clear();
    Left.values.clear();
    if (step.path.empty()) StoredTrack();
    else NewTrack(step.path);
    EXPECT_EQ(Text.values.size(), 1u) << "the labels re-read their texts";
    EXPECT_EQ(DataOut(0), step.title);
    EXPECT_EQ(DataOut(1), step.artist);
    ASSERT_FALSE(Visible.values.empty());
    EXPECT_EQ(Visible.Integers().back(), 1) << "the title shows";
    ASSERT_FALSE(ArtistVisible.values.empty());
    EXPECT_EQ(ArtistVisible.Integers().back(), step.artistShown);
    SlideSteps(194);
    EXPECT_EQ(Left.Integers(), ExpectedSlide()) << "the slide starts again from 400";
  }
}

TEST_F(TagDisplayTest, NewTrackWhileShownIsAnnouncedForTheWholeDelay) {
  // Qt lets a timer this long fire up to 5 % early or late, so the wait is
  // longer than that.
  Delay.Value = IntegerValue(20000);
  NewTrack(WriteTrack("first.mp3", "A", "B"));
  SlideSteps(10);
  QTest::qWait(3000);
  const int32_t left = Scheme().TagHideTimer->RemainingMs();
  Left.values.clear();
  Visible.values.clear();
  ArtistVisible.values.clear();
  NewTrack(WriteTrack("second.mp3", "C", "D"));
  EXPECT_EQ(DataOut(0), "  C  ");
  EXPECT_EQ(DataOut(1), "  D  ");
  // Off and on again within the one call: no frame sees them hidden.
  EXPECT_EQ(Visible.Integers(), (std::vector<int>{0, 1}));
  EXPECT_EQ(ArtistVisible.Integers(), (std::vector<int>{0, 1}));
  EXPECT_GT(Scheme().TagHideTimer->RemainingMs(), left) << "the delay counts from this start";
  SlideSteps(2);
  EXPECT_EQ(Left.Integers(), (std::vector<int>{398, 396})) << "slides in again";
}

TEST_F(TagDisplayTest, HideTimerTurnsTheLabelsOffAfterTheDelay) {
  struct Case {
    TData delay;
    int interval;
  };
  // A delay field that holds no number answers the empty value: period 0,
  // which the timer runs at its shortest.
  const Case cases[] = {{IntegerValue(40), 40}, {TData{}, 0}};
  for (const Case& c : cases) {
    // The previous case ended with the labels hidden by the tick, so this track shows them again.
    Visible.values.clear();
    Delay.Value = c.delay;
    NewTrack(WriteTrack("hide.mp3", "T", "A"));
    ASSERT_EQ(Visible.Integers(), std::vector<int>{1});
    EXPECT_EQ(Scheme().TagHideTimer->Interval(), c.interval);
    // Waiting runs the event loop, which lets the timer fire; the second value is the 0 sent by
    // its tick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Visible.values.size() == 2; }, 20000));
    EXPECT_EQ(Visible.Integers(), (std::vector<int>{1, 0}));
    EXPECT_FALSE(Scheme().TagHideTimer->IsRunning()) << "one tick per start";
  }
}

}  // namespace tag_display_test
