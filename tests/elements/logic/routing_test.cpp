// Hub, index routing, switch, case and if-else.

#include <gtest/gtest.h>

#include "elements/logic/case.h"
#include "elements/logic/chanel_to_index.h"
#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/if_else.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/switch.h"
#include "tests/elements/logic/logic_fixture.h"

namespace {

using Routing = LogicTest;
using V = std::vector<std::string>;

// The first output leads through a second hub to a receiver that overwrites its record with
// "spoiled". The second output and the caller's own v must still read "frame", and the shared log
// shows that the outputs run in index order, each chain to its end.
TEST_F(Routing, HubCopiesAreUnaffectedByEarlierReceivers) {
  std::vector<std::string> log;
  Spy spoiler(&log, "out0"), inner(&log, "inner"), last(&log, "out1");
  TQVHub hub, chained;
  hub.SetOutCount(2);
  chained.SetOutCount(1);
  Connect<&TQVHub::Send>(hub.OnOut[0], &chained);
  Connect<&Spy::Consume>(chained.OnOut[0], &spoiler);
  Connect<&Spy::Take>(hub.OnOut[1], &last);

  TData v = TextValue("frame");
  FireEvent(LinkTo<&TQVHub::Send>(&hub), v);

  // The whole chain behind OnOut0 ran first; OnOut1 still got the original.
  EXPECT_EQ(log, (V{"out0=t:frame", "out1=t:frame"}));
  EXPECT_EQ(Describe(v), "t:frame");
}

// The event must pass through harmlessly, leaving the caller's value as it was.
TEST_F(Routing, HubWithoutOutputsDoesNothing) {
  TQVHub hub;
  hub.SetOutCount(0);
  TData v = IntegerValue(1);
  FireEvent(LinkTo<&TQVHub::Send>(&hub), v);
  EXPECT_EQ(Describe(v), "i:1");
}

TEST_F(Routing, IndexToChanelRoutesOnlyValidIndexes) {
  TQVIndexToChanel route;
  route.SetCount(2);
  Spy ch0, ch1;
  Connect<&Spy::Take>(route.OnChannel[0], &ch0);
  Connect<&Spy::Take>(route.OnChannel[1], &ch1);
  const TLink in = LinkTo<&TQVIndexToChanel::Route>(&route);

  // With a count of 2 only 0 and 1 are valid. The values below, at and far above the range are
  // dropped without reaching either channel.
  for (int32_t index : {-1, 2, 1000}) {
    TData v = IntegerValue(index);
    FireEvent(in, v);
  }
  EXPECT_TRUE(ch0.got.empty());
  EXPECT_TRUE(ch1.got.empty());

  // The index read consumes the incoming value: the data is what follows it.
  TData tail = TextValue("payload");
  TData v = IntegerValue(1);
  // Next points at a local record, so tail has to outlive the event.
  v.Next = &tail;
  FireEvent(in, v);
  TData zero = IntegerValue(0);
  FireEvent(in, zero);
  EXPECT_EQ(ch1.got, (V{"t:payload"}));
  // Nothing followed the index 0, so its channel still fires, but with an empty value.
  EXPECT_EQ(ch0.got, (V{"empty"}));
}

TEST_F(Routing, IndexToChanelWithIndexPinSendsTheIncomingValue) {
  TQVIndexToChanel route;
  route.SetCount(3);
  Source index{IntegerValue(1)};
  Connect<&Source::Answer>(route.IndexPin, &index);
  Spy ch1;
  Connect<&Spy::Take>(route.OnChannel[1], &ch1);
  TData v = TextValue("abc");
  FireEvent(LinkTo<&TQVIndexToChanel::Route>(&route), v);
  // The index came from the pin, so nothing was taken from the incoming value and it arrives
  // whole.
  EXPECT_EQ(ch1.got, (V{"t:abc"}));
}

TEST_F(Routing, ChanelToIndexTellsWhichInputWasCalled) {
  TQVChanelToIndex c2i;
  c2i.Count = 3;
  Spy out;
  Connect<&Spy::Take>(c2i.OnIndex, &out);
  TData v = TextValue("ignored");
  // The link's own index, 2 here, names the input that was called; the text it carries has no
  // influence on the output.
  FireEvent(LinkTo<&TQVChanelToIndex::Signal>(&c2i, 2), v);
  TData w;
  FireEvent(LinkTo<&TQVChanelToIndex::Signal>(&c2i, 0), w);
  EXPECT_EQ(out.got, (V{"i:2", "i:0"}));
}

// Select stores the index and reports it on OnIndex; a later pull of Value is handed on to the
// data pin chosen then. The text "1" works as an index just as an integer does.
TEST_F(Routing, GetIndexDataSelectsAndPassesPullsOn) {
  TQVGetIndexData get;
  get.SetCount(2);
  Source second{TextValue("second")};
  Connect<&Source::Answer>(get.Data[1], &second);
  Spy index;
  Connect<&Spy::Take>(get.OnIndex, &index);
  const TLink select = LinkTo<&TQVGetIndexData::Select>(&get);
  const TLink value = LinkTo<&TQVGetIndexData::Value>(&get);
  TData none;

  TData one = TextValue("1");
  FireEvent(select, one);
  // `none` is empty, so ReadText has to turn to the link for its text.
  EXPECT_EQ(ReadText(none, value, "default"), "second");

  // Pin 0 is unconnected: the reader falls back to its own default.
  TData zero = IntegerValue(0);
  FireEvent(select, zero);
  EXPECT_EQ(ReadText(none, value, "default"), "default");

  TData five = IntegerValue(5);
  FireEvent(select, five);
  // An index outside 0 to 1 is stored as -1. The pull then clears the stale answer, yet OnIndex
  // still reports the 5 as it came.
  EXPECT_EQ(get.Selection, -1);
  TData answer = TextValue("stale");
  PullData(value, answer);
  EXPECT_EQ(Describe(answer), "empty");
  EXPECT_EQ(index.got, (V{"i:1", "i:0", "i:5"}));
}

TEST_F(Routing, SwitchFiresChangeBeforeTheStateOutput) {
  TQVSwitch sw;
  sw.DataOn = IntegerValue(1);
  sw.DataOff = IntegerValue(0);
  // The switch is still off after this call: the TurnOff below is silent and the first Toggle
  // turns it on.
  sw.SetDefault(1);
  std::vector<std::string> log;
  Spy change(&log, "change"), on(&log, "on"), off(&log, "off");
  // Consume overwrites the record it is given, so a value shared between OnChange, the state
  // output and Current would show up as "spoiled".
  Connect<&Spy::Consume>(sw.OnChange, &change);
  Connect<&Spy::Take>(sw.OnSwitchOn, &on);
  Connect<&Spy::Take>(sw.OnSwitchOff, &off);
  const TLink toggle = LinkTo<&TQVSwitch::Toggle>(&sw);
  const TLink turnOff = LinkTo<&TQVSwitch::TurnOff>(&sw);
  const TLink turnOn = LinkTo<&TQVSwitch::TurnOn>(&sw);

  TData v;
  FireEvent(turnOff, v);  // already off
  EXPECT_TRUE(log.empty());
  FireEvent(toggle, v);
  FireEvent(turnOn, v);  // already on
  FireEvent(toggle, v);
  // Four events give only two changes, because turning to the state already held sends nothing.
  // Each change reports OnChange first, then the output for the new state, both with that state's
  // value.
  EXPECT_EQ(log, (V{"change=i:1", "on=i:1", "change=i:0", "off=i:0"}));
  EXPECT_FALSE(sw.State);
  // The consuming OnChange receiver did not spoil the stored value.
  EXPECT_EQ(Describe(sw.Current), "i:0");
}

// With no DataOn set there is nothing to replace the incoming text, so it goes out itself.
TEST_F(Routing, SwitchWithoutStateValuesSendsTheIncomingValue) {
  TQVSwitch sw;
  Spy on;
  Connect<&Spy::Take>(sw.OnSwitchOn, &on);
  TData v = TextValue("x");
  FireEvent(LinkTo<&TQVSwitch::TurnOn>(&sw), v);
  EXPECT_EQ(on.got, (V{"t:x"}));
}

// One comparison shared by the case and if-else tests: `first` arrives with the event, `second` is
// set on the element, and `holds` tells which output must fire. The case test ignores `type`.
struct CompareCase {
  TData first;
  TData second;
  uint8_t type;
  bool holds;
};

// Only the kind is set. Neither element can compare this kind, so two such values fail equality
// and inequality alike.
TData Stream() {
  TData v;
  v.Kind = dtStream;
  return v;
}

// The second value is converted to the kind of the first, so swapping them can change the outcome.
// Text "3.0" against integer 3 compares "3.0" with "3" and fails, while integer 0 matches an empty
// value but an empty value does not match 0.
TEST_F(Routing, CaseComparesTypedByTheIncomingValue) {
  const std::vector<CompareCase> cases = {
      {IntegerValue(3), TextValue("3"), 0, true},
      {TextValue("3"), IntegerValue(3), 0, true},
      {Empty(), Empty(), 0, true},
      {Empty(), IntegerValue(0), 0, false},
      {IntegerValue(0), Empty(), 0, true},  // the empty value converts to 0
      {TextValue("abc"), TextValue("ABC"), 0, false},
      {TextValue("3.0"), IntegerValue(3), 0, false},
      {RealValueOf(2.5), TextValue("2.5"), 0, true},
      {RealValueOf(2.5), IntegerValue(2), 0, false},
      {Stream(), Stream(), 0, false},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(Describe(c.first) + " vs " + Describe(c.second));
    TQVCase check;
    check.Value = c.second;
    // A match sends this value on in place of the incoming one; the else output passes the
    // incoming value itself.
    check.Result = TextValue("match");
    Spy match, other;
    Connect<&Spy::Take>(check.OnMatch, &match);
    Connect<&Spy::Take>(check.OnElse, &other);
    TData v = c.first;
    FireEvent(LinkTo<&TQVCase::Check>(&check), v);
    if (c.holds) {
      EXPECT_EQ(match.got, (V{"t:match"}));
      EXPECT_TRUE(other.got.empty());
    } else {
      EXPECT_TRUE(match.got.empty());
      EXPECT_EQ(other.got, (V{Describe(c.first)}));
    }
  }
}

TEST_F(Routing, IfElseComparesByType) {
  const std::vector<CompareCase> cases = {
      {TextValue("Ab"), TextValue("aB"), 5, true},  // case-sensitive inequality
      {TextValue("Ab"), TextValue("aB"), 3, true},  // folded ordering
      {TextValue("Ab"), TextValue("aB"), 4, true},
      {TextValue("Ab"), TextValue("aB"), 0, false},
      {TextValue("Ab"), TextValue("aB"), 1, false},
      {TextValue("2"), IntegerValue(10), 1, false},  // text order: "2" > "10"
      {IntegerValue(2), TextValue("10"), 1, true},   // integer order
      {IntegerValue(-1), IntegerValue(0), 2, false},
      {IntegerValue(7), RealValueOf(7.4), 0, true},  // 7.4 rounds to 7
      {RealValueOf(7.0), RealValueOf(7.4), 1, true},
      {RealValueOf(7.0), RealValueOf(7.0), 4, true},
      {Empty(), Empty(), 3, true},  // two empty values order as equal
      {Empty(), Empty(), 1, false},
      {Empty(), Empty(), 5, false},
      {Empty(), IntegerValue(1), 5, true},
      {Empty(), IntegerValue(1), 1, false},  // empty against a value is unordered
      {Empty(), IntegerValue(1), 4, false},
      {Stream(), Stream(), 5, false},
      {IntegerValue(1), IntegerValue(1), 6, false},  // unknown type
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(Describe(c.first) + " type " + std::to_string(c.type) + " " + Describe(c.second));
    TQVIf_else cmp;
    cmp.Type = c.type;
    cmp.Op2 = c.second;  // Op1 comes from the incoming value
    Spy yes, no;
    Connect<&Spy::Take>(cmp.OnTrue, &yes);
    Connect<&Spy::Take>(cmp.OnFalse, &no);
    TData v = c.first;
    FireEvent(LinkTo<&TQVIf_else::Compare>(&cmp), v);
    // Either way the incoming value goes on as it came.
    EXPECT_EQ(yes.got, c.holds ? V{Describe(c.first)} : V{});
    EXPECT_EQ(no.got, c.holds ? V{} : V{Describe(c.first)});
  }
}

// Each operand without a pin or property takes the next value of the incoming chain, so reading
// them the other way round would test 9 < 4.
TEST_F(Routing, IfElseReadsOp1BeforeOp2) {
  TQVIf_else cmp;  // both pins unconnected, both properties empty
  cmp.Type = 1;    // less
  Spy yes, no;
  Connect<&Spy::Take>(cmp.OnTrue, &yes);
  Connect<&Spy::Take>(cmp.OnFalse, &no);
  // op1 is the incoming 4, op2 the 9 that followed it: 4 < 9.
  TData next = IntegerValue(9);
  TData v = IntegerValue(4);
  v.Next = &next;
  FireEvent(LinkTo<&TQVIf_else::Compare>(&cmp), v);
  // Connected pins are used and the incoming value is left alone.
  Source a{TextValue("b")}, b{TextValue("a")};
  // The pins give "b" < "a", which is false; swapped operands would make it true. The incoming "a"
  // comes out of OnFalse untouched.
  Connect<&Source::Answer>(cmp.Op1Pin, &a);
  Connect<&Source::Answer>(cmp.Op2Pin, &b);
  TData w = TextValue("a");
  FireEvent(LinkTo<&TQVIf_else::Compare>(&cmp), w);
  EXPECT_EQ(yes.got, (V{"i:4"}));
  EXPECT_EQ(no.got, (V{"t:a"}));
}

}  // namespace
