// Counter, memory, array reader, insert, convertor and for-loop.

#include <gtest/gtest.h>

#include <climits>

#include "elements/logic/array_rw.h"
#include "elements/logic/convertor.h"
#include "elements/logic/counter.h"
#include "elements/logic/for.h"
#include "elements/logic/insert.h"
#include "elements/logic/memory.h"
#include "platform/process/end_request.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using Values = LogicTest;
using V = std::vector<std::string>;

// Fires Next the given number of times, each time with a fresh empty value, and collects what
// comes back. OnCount may stay unconnected, since the result is read from the event value itself.
std::vector<int32_t> Count(TQVCounter& counter, int steps) {
  std::vector<int32_t> sent;
  for (int i = 0; i < steps; ++i) {
    TData v;
    FireEvent(LinkTo<&TQVCounter::Next>(&counter), v);
    sent.push_back(ToInteger(v));  // the forwarded value ends in v
  }
  return sent;
}

TEST_F(Values, CounterWrapsToTheLimitBothWays) {
  struct Row {
    uint8_t direction;
    int32_t start, min, max, step, steps;
    std::vector<int32_t> expected;
  };
  // In the first row 342 counts to 348 and 354, then 360 passes 359 and gives 0, and the next step
  // gives 6. In the overflow rows INT_MAX - 1 plus 5 and INT_MIN + 1 minus 5 leave the 32-bit
  // range, so the comparison with the limit must not be made on a wrapped sum.
  const std::vector<Row> rows = {
      // Up: 360 > 359 wraps to Min itself, not to the overshoot.
      {0, 342, 0, 359, 6, 4, {348, 354, 0, 6}},
      // Down: -6 < 0 wraps to Max.
      {1, 0, 0, 359, 6, 2, {359, 353}},
      // Limits are inclusive.
      {0, 0, 0, 2, 1, 4, {1, 2, 0, 1}},
      // A step past the 32-bit range still wraps to the limit.
      {0, INT_MAX - 1, 0, INT_MAX, 5, 2, {0, 5}},
      {1, INT_MIN + 1, INT_MIN, 10, 5, 1, {10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("start " + std::to_string(row.start));
    TQVCounter counter;
    counter.Value = row.start;
    counter.Min = row.min;
    counter.Max = row.max;
    counter.Step = row.step;
    counter.Direction = row.direction;
    EXPECT_EQ(Count(counter, row.steps), row.expected);
  }
}

// The start value 15 is neither limit, so a Reset that did nothing would show. Counting up, Reset
// goes to Min, 10; counting down it goes to Max, 20, and the following Next sends 19. That 19 is
// the sole entry in the log, which shows that both Resets were silent.
TEST_F(Values, CounterResetSendsNothingAndRestartsFromTheLimit) {
  TQVCounter counter;
  counter.Min = 10;
  counter.Max = 20;
  counter.Step = 1;
  counter.Value = 15;
  Spy out;
  Connect<&Spy::Take>(counter.OnCount, &out);
  TData v;
  FireEvent(LinkTo<&TQVCounter::Reset>(&counter), v);
  EXPECT_TRUE(out.got.empty());
  EXPECT_EQ(PullInteger(LinkTo<&TQVCounter::Count>(&counter)), 10);
  counter.Direction = 1;
  FireEvent(LinkTo<&TQVCounter::Reset>(&counter), v);
  FireEvent(LinkTo<&TQVCounter::Next>(&counter), v);
  EXPECT_EQ(out.got, (V{"i:19"}));
}

TEST_F(Values, MemoryDefaultWriteAndClear) {
  TQVMemory memory;
  memory.SetDefault(IntegerValue(1));
  Spy out;
  Connect<&Spy::Take>(memory.OnData, &out);
  const TLink value = LinkTo<&TQVMemory::Value>(&memory);
  TData answer;
  // Before any write a pull answers with the default. Pulling fires no OnData: the log at the end
  // holds just the two writes and the clear.
  PullData(value, answer);
  EXPECT_EQ(Describe(answer), "i:1");

  TData x = TextValue("x");
  FireEvent(LinkTo<&TQVMemory::Write>(&memory), x);
  PullData(value, answer);
  EXPECT_EQ(Describe(answer), "t:x");

  // Writing an empty value stores it as a value of its own. The pull then answers empty and does
  // not fall back to the default 1; it takes Clear to bring that back.
  TData nothing;
  FireEvent(LinkTo<&TQVMemory::Write>(&memory), nothing);
  PullData(value, answer);
  EXPECT_EQ(Describe(answer), "empty");

  FireEvent(LinkTo<&TQVMemory::Clear>(&memory), nothing);
  PullData(value, answer);
  EXPECT_EQ(Describe(answer), "i:1");
  EXPECT_EQ(out.got, (V{"t:x", "empty", "i:1"}));
}

TEST_F(Values, MemoryWriteTakesItsPinFirst) {
  TQVMemory memory;
  Source pin{TextValue("from pin")};
  Connect<&Source::Answer>(memory.Data, &pin);
  TData v = TextValue("incoming");
  FireEvent(LinkTo<&TQVMemory::Write>(&memory), v);
  EXPECT_EQ(Describe(memory.Stored), "t:from pin");
}

// Three items "a", "b", "c".
struct ThreeItems {
  static bool Get(void*, const TData& index, TData& out) {
    static const char* items[] = {"a", "b", "c"};
    const int32_t i = ToInteger(index);
    if (i < 0 || i > 2) return false;
    MakeText(out, items[i]);
    return true;
  }
  static int32_t Count(void*) { return 3; }
  TArrayAccess access =
      MakeArrayAccess(nullptr, nullptr, &Get, nullptr, &Count, nullptr, nullptr, nullptr);
  void Answer(TData& v) { MakeArray(v, &access); }
};

TEST_F(Values, ArrayReadSendsValidItemsOnly) {
  TQVArrayRW reader;
  ThreeItems items;
  Spy out;
  Connect<&Spy::Take>(reader.OnItem, &out);
  const TLink read = LinkTo<&TQVArrayRW::Read>(&reader);

  TData v = IntegerValue(1);
  FireEvent(read, v);  // no array yet: nothing, and v stays as it was
  EXPECT_EQ(Describe(v), "i:1");

  Connect<&ThreeItems::Answer>(reader.Array, &items);
  // The index is copied on each turn because FireEvent needs a value it may change, while the
  // list's elements are const. 3 and -1 lie outside the three items and send nothing; the text "1"
  // is converted and gives "b"; 0 gives "a".
  for (TData index : {IntegerValue(3), IntegerValue(-1), TextValue("1"), IntegerValue(0)}) {
    FireEvent(read, index);
  }
  EXPECT_EQ(out.got, (V{"t:b", "t:a"}));

  // Once the Index property is set it wins over the incoming value: the event carries 0, yet item
  // 2, "c", is sent.
  reader.Index = IntegerValue(2);
  TData ignored = IntegerValue(0);
  FireEvent(read, ignored);
  EXPECT_EQ(out.got.back(), "t:c");
}

TEST_F(Values, InsertFromStartAndFromEnd) {
  struct Row {
    std::string text, insertion;
    int32_t position;
    uint8_t direction;
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows = {
      {"abc", "  ", 0, 0, {"t:  abc"}}, {"abc", "  ", 0, 1, {"t:abc  "}},
      {"abc", "-", 1, 0, {"t:-abc"}},   {"abc", "-", 2, 0, {"t:a-bc"}},
      {"abc", "-", 4, 0, {"t:abc-"}},   {"abc", "-", 99, 0, {"t:abc-"}},
      {"abc", "-", 1, 1, {"t:abc-"}},   {"abc", "-", 2, 1, {"t:ab-c"}},
      {"abc", "-", 99, 1, {"t:-abc"}},  {"abc", "-", INT_MIN, 1, {"t:abc-"}},
      {"abc", "", 2, 0, {"t:abc"}},     {"", "-", 1, 0, {}},  // an empty text sends nothing
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + "/" + row.insertion + "/" + std::to_string(row.position) + "/" +
                 std::to_string(row.direction));
    TQVInsert insert;
    insert.Text = row.text;
    insert.Insertion = row.insertion;
    insert.Position = row.position;
    insert.Direction = row.direction;
    Spy out;
    Connect<&Spy::Take>(insert.OnResult, &out);
    TData v;
    FireEvent(LinkTo<&TQVInsert::Insert>(&insert), v);
    EXPECT_EQ(out.got, row.expected);
  }
}

TEST_F(Values, ConvertorPadding) {
  struct Row {
    int32_t digits;
    std::string pad;
    TData in;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {2, "0", IntegerValue(7), "t:07"},     {2, "0", IntegerValue(123), "t:123"},
      {2, "", IntegerValue(7), "t:7"},       {4, "*x", IntegerValue(-5), "t:**-5"},
      {0, "0", IntegerValue(7), "t:7"},      {-3, "0", IntegerValue(7), "t:7"},
      {3, " ", TextValue("42abc"), "t: 42"}, {2, "0", Empty(), "t:00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Describe(row.in) + " " + std::to_string(row.digits));
    TQVConvertor convert;
    convert.Digits = row.digits;
    convert.Char = row.pad;
    TData v = row.in;
    FireEvent(LinkTo<&TQVConvertor::Convert>(&convert), v);
    EXPECT_EQ(Describe(v), row.expected);
  }
}

struct LoopRun {
  V events;  // OnEvent values, then "stop=..." or "break=..."
};

// Records a loop's events; calls Stop on `loop` when it is at `stopAt`.
struct LoopWatcher {
  TQVFor* loop = nullptr;
  int32_t stopAt = INT_MIN;
  V seen;
  // Logs the index and, at stopAt, fires Stop while the loop is still inside its OnEvent call. The
  // loop can therefore act on the stop only after this handler has returned.
  void Event(TData& v) {
    // Elements behind OnEvent can pull the current index.
    EXPECT_EQ(PullInteger(LinkTo<&TQVFor::Index>(loop)), v.IntValue);
    seen.push_back(Describe(v));
    if (v.IntValue == stopAt) {
      TData none;
      FireEvent(LinkTo<&TQVFor::Stop>(loop), none);
    }
  }
  void End(TData& v) { seen.push_back("stop=" + Describe(v)); }
  void Break(TData& v) { seen.push_back("break=" + Describe(v)); }
};

// Builds a loop, runs it and returns its log. Run returns after the last event, so the log is
// complete by then. The default stopAt, INT_MIN, is an index that none of these loops reaches.
V RunLoop(int32_t from, int32_t to, int32_t step, bool includeTo, int32_t stopAt = INT_MIN,
          bool breakEvent = false) {
  TQVFor loop;
  loop.From = from;
  loop.To = to;
  loop.Step = step;
  loop.IncludeTo = includeTo;
  loop.BreakEvent = breakEvent;
  LoopWatcher watcher;
  watcher.loop = &loop;
  watcher.stopAt = stopAt;
  Connect<&LoopWatcher::Event>(loop.OnEvent, &watcher);
  Connect<&LoopWatcher::End>(loop.OnStop, &watcher);
  Connect<&LoopWatcher::Break>(loop.OnBreak, &watcher);
  TData v = IntegerValue(99);  // emptied first: KeepData is false
  FireEvent(LinkTo<&TQVFor::Run>(&loop), v);
  return watcher.seen;
}

TEST_F(Values, ForLoopBoundsStepsAndStops) {
  // OnStop carries the index the loop would have run next: after 0 to 3 it is 4, or 3 when To is
  // excluded. A range that is empty from the start, or a step of 0, runs no event and stops with
  // From. Going down by 2 from 3 runs 3 and 1, then stops with -1.
  EXPECT_EQ(RunLoop(0, 3, 1, true), (V{"i:0", "i:1", "i:2", "i:3", "stop=i:4"}));
  EXPECT_EQ(RunLoop(0, 3, 1, false), (V{"i:0", "i:1", "i:2", "stop=i:3"}));
  EXPECT_EQ(RunLoop(5, 3, 1, true), (V{"stop=i:5"}));
  EXPECT_EQ(RunLoop(3, 0, -2, true), (V{"i:3", "i:1", "stop=i:-1"}));
  EXPECT_EQ(RunLoop(3, 1, -1, false), (V{"i:3", "i:2", "stop=i:1"}));
  EXPECT_EQ(RunLoop(0, 3, 0, true), (V{"stop=i:0"}));
  // The loop ends at the edge of the 32-bit range instead of wrapping.
  EXPECT_EQ(RunLoop(INT_MAX - 1, INT_MAX, 1, true),
            (V{"i:2147483646", "i:2147483647", "stop=i:2147483647"}));
}

// Without BreakEvent a stopped loop ends through OnStop with the index it was at, 2, and not the
// next one. With BreakEvent it ends through OnBreak with an empty value, and OnStop stays silent.
TEST_F(Values, ForLoopStoppedFromInside) {
  EXPECT_EQ(RunLoop(0, 5, 1, true, 2), (V{"i:0", "i:1", "i:2", "stop=i:2"}));
  EXPECT_EQ(RunLoop(0, 5, 1, true, 2, true), (V{"i:0", "i:1", "i:2", "break=empty"}));
  // A stop during the last step still ends as a stopped loop.
  EXPECT_EQ(RunLoop(0, 1, 1, true, 1, true), (V{"i:0", "i:1", "break=empty"}));
}

// A termination signal during a loop of a hundred million steps (a tile
// count typed one digit too long) ends it at the step that saw it.
TEST_F(Values, ForLoopEndsWhenTheProgramIsAskedToEnd) {
  struct EndAtTwo : LoopWatcher {
    // Event is not virtual, so this one merely hides the base version. It runs because the link
    // below names EndAtTwo::Event, and it has to call the base itself to keep the log.
    void Event(TData& v) {
      LoopWatcher::Event(v);
      if (v.IntValue == 2) RequestProgramEnd(15);
    }
  };
  TQVFor loop;
  loop.To = 100000000;
  loop.Step = 1;
  loop.BreakEvent = true;
  EndAtTwo watcher;
  watcher.loop = &loop;
  Connect<&EndAtTwo::Event>(loop.OnEvent, &watcher);
  Connect<&LoopWatcher::Break>(loop.OnBreak, &watcher);
  TData v;
  FireEvent(LinkTo<&TQVFor::Run>(&loop), v);
  // The request is not tied to this loop, so it is withdrawn here to keep it from ending loops in
  // later tests.
  ClearProgramEndRequest();
  EXPECT_EQ(watcher.seen, (V{"i:0", "i:1", "i:2", "break=empty"}));
}

TEST_F(Values, ForLoopKeepDataReadsBoundsFromTheIncomingValue) {
  TQVFor loop;
  loop.Step = 1;
  loop.IncludeTo = true;
  loop.KeepData = true;
  LoopWatcher watcher;
  watcher.loop = &loop;
  Connect<&LoopWatcher::Event>(loop.OnEvent, &watcher);
  TData to = IntegerValue(2);
  TData v = IntegerValue(1);
  // The incoming value is a chain: its head, 1, becomes From and the linked value, 2, becomes To.
  // Next is a plain pointer, so the second value must stay alive until Run has returned. OnStop is
  // left unconnected, hence no stop entry in the log.
  v.Next = &to;
  FireEvent(LinkTo<&TQVFor::Run>(&loop), v);
  EXPECT_EQ(watcher.seen, (V{"i:1", "i:2"}));
}

}  // namespace
