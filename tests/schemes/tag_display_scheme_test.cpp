/*
 * Drives the tag display scheme through its container and checks what comes out. Each test sends a
 * file path into input 0 and, where sliding matters, empty values into input 1 as steps. Values
 * pushed from the three outputs collect in logs, while the title and artist are pulled on demand
 * through the data outputs. The logs keep growing across tracks, so a test clears one when it
 * wants only what the next track sends.
 */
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
    Box.SetPointCounts(3, 1);
    Connect<&Log::Take>(Box.Outputs[0], &Left);
    Connect<&Log::Take>(Box.Outputs[1], &Visible);
    Connect<&Log::Take>(Box.Outputs[2], &Text);
    Connect<&probes::Answer::Give>(Box.Pins[0], &Delay);
    // Ten seconds keeps the hide tick out of the tests that don't wait for it.
    Delay.Value = IntegerValue(10000);
    Box.SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206A520>);
  }
  TClassMultiElementEx_206A520& Scheme() {
    return *static_cast<TClassMultiElementEx_206A520*>(Box.Current->Scheme);
  }
  void NewTrack(const std::string& path) {
    TData v = TextValue(path);
    Box.Input(v, 0);
  }
  void SlideSteps(int count) {
    for (int i = 0; i < count; ++i) {
      TData v;
      Box.Input(v, 1);
    }
  }
  std::string DataOut(uint16_t index) {
    TData v;
    Box.DataOut(v, index);
    return ToText(v);
  }

  // Declared ahead of Box, so it is constructed before the container and destroyed after it.
  DispatchScope dispatch;
  TQVMultiElementEx Box{nullptr};
  Log Left, Visible, Text;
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
  // ToText gives "" for an empty value as well, so the kind is checked on the raw value.
  TData v;
  Box.DataOut(v, 0);
  EXPECT_EQ(v.Kind, dtEmpty);
}

TEST_F(TagDisplayTest, UntaggedTrackKeepsOldTextsButShowsAndSlides) {
  // The stored track carries only an ID3 v2 tag at its start.
  const auto stored = ReadStoredResource("STREAM0");
  ASSERT_TRUE(stored);
  const std::string storedPath = TempDir() + "stored.mp3";
  std::ofstream(storedPath, std::ios::binary)
      .write(reinterpret_cast<const char*>(stored->data()), std::streamsize(stored->size()));

  NewTrack(WriteTrack("first.mp3", "Old", "Texts"));
  // More than the 194 steps a slide takes, so the labels rest at 12 and only a restart can produce
  // positions again.
  SlideSteps(250);
  TData off;
  // A track that arrives while the labels are shown hides them, so they must be off for the next
  // one to log 1.
  Scheme().TagVisible->TurnOff(off);  // as the hide timer would
  Left.values.clear();
  Visible.values.clear();

  NewTrack(storedPath);
  // Text was not cleared, so the single entry is the first track's.
  EXPECT_EQ(Text.values.size(), 1u) << "no second re-read";
  EXPECT_EQ(DataOut(0), "  Old  ");
  EXPECT_EQ(DataOut(1), "  Texts  ");
  EXPECT_EQ(Visible.Integers(), std::vector<int>{1});
  SlideSteps(194);
  EXPECT_EQ(Left.Integers(), ExpectedSlide()) << "the slide starts again from 400";
}

TEST_F(TagDisplayTest, TitleWithoutArtistTellsTheLabelsNothing) {
  NewTrack(WriteTrack("title-only.mp3", "Alone"));
  EXPECT_EQ(DataOut(0), "  Alone  ");
  EXPECT_EQ(DataOut(1), "");
  EXPECT_TRUE(Text.values.empty()) << "output 2 needs both texts";
}

TEST_F(TagDisplayTest, NewTrackWhileShownHidesTheLabelsForThatTrack) {
  const std::string path = WriteTrack("again.mp3", "A", "B");
  NewTrack(path);
  // Leaves the slide at 380; without a reset the next step would give 378, not 398.
  SlideSteps(10);
  Left.values.clear();
  NewTrack(path);
  EXPECT_EQ(Visible.Integers(), (std::vector<int>{1, 0}));
  SlideSteps(2);
  EXPECT_EQ(Left.Integers(), (std::vector<int>{398, 396})) << "hidden, but reset and sliding";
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
