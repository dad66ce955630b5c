#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/link.h"
#include "tests/support/dispatch_scope.h"

namespace {

// Records every value it receives; optionally forwards or rewrites.
struct LinkProbe {
  explicit LinkProbe(std::string n) : name(std::move(n)) {}
  std::vector<std::string> log;
  std::string name;
  TLink Out;
  // Negative means no forwarding; from 0 up, the number itself is sent on.
  int forwardInteger = -1;

  // The index is the number given to Connect, or 0 if none was. The entry is logged first because
  // the forward overwrites v.
  void Receive(TData& v, uint16_t index) {
    log.push_back(name + ":" + std::to_string(index) + ":" + ToText(v));
    if (forwardInteger >= 0) ForwardInteger(v, Out, forwardInteger);
  }
};

// A data provider answering a fixed value.
struct PinProvider {
  TData answer;
  // Counts the calls, so a test can tell a pin that was never asked from one that answered empty.
  int pulls = 0;
  void Value(TData& v) {
    ++pulls;
    v = answer;
  }
};

struct Order {
  std::vector<std::string> events;
};

TEST(Links, EmptyLinkFiresNothingAndPullsNoValue) {
  DispatchScope dispatch;
  TLink empty;
  FireInteger(empty, 1);  // nothing to observe but no crash
  TData v = IntegerValue(3);
  PullData(empty, v);
  EXPECT_EQ(v.Kind, dtNoValue);
  EXPECT_EQ(v.IntValue, 3) << "only the kind changes";
  EXPECT_EQ(PullInteger(empty), 0);
}

TEST(Links, ForwardRunsAfterTheInputReturnsBeforeTheFirerContinues) {
  DispatchScope dispatch;
  LinkProbe first("first");
  LinkProbe second("second");
  first.forwardInteger = 7;
  Connect<&LinkProbe::Receive>(first.Out, &second, 4);

  TLink in;
  Connect<&LinkProbe::Receive>(in, &first, 2);
  TData v = TextValue("go");
  // The first probe turns "go" into a forward of 7 and returns; FireEvent then clears the flag and
  // delivers 7 to the second probe at index 4. Both steps use this same v.
  FireEvent(in, v);
  EXPECT_EQ(first.log, std::vector<std::string>{"first:2:go"});
  EXPECT_EQ(second.log, std::vector<std::string>{"second:4:7"});
  EXPECT_EQ(v.Kind, dtInteger) << "the caller sees the forwarded record, flag cleared";
}

TEST(Links, DispatchOffSilencesFiringAndPulls) {
  LinkProbe target("t");
  TLink out;
  Connect<&LinkProbe::Receive>(out, &target);
  PinProvider provider{IntegerValue(9)};
  TLink pin;
  Connect<&PinProvider::Value>(pin, &provider);

  FireInteger(out, 1);
  EXPECT_TRUE(target.log.empty());
  TData incoming;
  EXPECT_EQ(ReadInteger(incoming, pin, 5), 0) << "a silent pin answers empty, not no-value";
  EXPECT_EQ(provider.pulls, 0);

  {
    DispatchScope dispatch;
    FireInteger(out, 1);
  }
  // The scope has ended and dispatch is off again, so only the 1 sent inside it is in the log.
  FireInteger(out, 2);
  EXPECT_EQ(target.log, std::vector<std::string>{"t:0:1"});
}

TEST(Links, ReadingRuleOrder) {
  DispatchScope dispatch;
  PinProvider empty{TData{}};
  TLink emptyPin;
  Connect<&PinProvider::Value>(emptyPin, &empty);
  TLink unconnected;

  TData incoming = IntegerValue(42);
  EXPECT_EQ(ReadInteger(incoming, emptyPin, 5), 0) << "a connected pin answering empty wins";
  EXPECT_EQ(incoming.Kind, dtInteger) << "and the incoming value is not touched";
  EXPECT_EQ(ReadInteger(incoming, unconnected, 5), 5) << "the default comes next";
  EXPECT_EQ(ReadInteger(incoming, unconnected, 0), 42)
      << "a zero default leaves it to the incoming value";
  EXPECT_EQ(incoming.Kind, dtEmpty) << "which the read consumed";
  EXPECT_EQ(ReadInteger(incoming, unconnected, 0), 0);

  // Two parameters from one incoming integer: the first read consumes it.
  incoming = IntegerValue(8);
  EXPECT_EQ(ReadInteger(incoming, unconnected, 0), 8);
  EXPECT_EQ(ReadText(incoming, unconnected, ""), "");

  // A chain: consumption moves to Next.
  TData second = TextValue("b");
  incoming = TextValue("a");
  incoming.Next = &second;
  EXPECT_EQ(ReadText(incoming, unconnected, ""), "a");
  EXPECT_EQ(ReadText(incoming, unconnected, ""), "b");
  EXPECT_EQ(incoming.Kind, dtEmpty);
}

TEST(Links, ReferenceReadsTakeOnlyTheirKind) {
  DispatchScope dispatch;
  TLink unconnected;
  TData incoming = IntegerValue(3);
  EXPECT_EQ(ReadBitmap(incoming, unconnected, nullptr), nullptr);
  EXPECT_EQ(incoming.Kind, dtInteger) << "left in place for the next read";
  EXPECT_EQ(ReadInteger(incoming, unconnected, 0), 3);

  int object = 0;
  // Only pointer values are compared, so the address of an int will do; nothing here may
  // dereference it.
  auto* bitmap = reinterpret_cast<TBitmap*>(&object);
  MakeBitmap(incoming, bitmap);
  EXPECT_EQ(ReadBitmap(incoming, unconnected, nullptr), bitmap);
  EXPECT_EQ(incoming.Kind, dtEmpty);

  PinProvider wrongKind{IntegerValue(1)};
  TLink pin;
  Connect<&PinProvider::Value>(pin, &wrongKind);
  auto* fallback = reinterpret_cast<TStream*>(&object);
  EXPECT_EQ(ReadStream(incoming, pin, fallback), nullptr) << "no fall-back after a pin answered";
}

TEST(Links, ReadDataKeepsThePinAnswerAndClearsNext) {
  DispatchScope dispatch;
  PinProvider empty{TData{}};
  TLink pin;
  Connect<&PinProvider::Value>(pin, &empty);
  TData def = IntegerValue(5);
  TData incoming = IntegerValue(1);
  TData out;
  ReadData(incoming, pin, &def, out);
  EXPECT_EQ(out.Kind, dtEmpty);

  TLink unconnected;
  // The default of 5 wins over the incoming 1, which stays unread and is taken below.
  ReadData(incoming, unconnected, &def, out);
  EXPECT_EQ(out.IntValue, 5);
  TData next = IntegerValue(2);
  incoming.Next = &next;
  TakeIncoming(incoming, out);
  EXPECT_EQ(out.IntValue, 1);
  EXPECT_EQ(out.Next, nullptr);
  EXPECT_EQ(incoming.IntValue, 2);
}

// Nothing is fired here; the Forward calls only fill in v. The flag adds 128 to the kind, giving
// 128 for empty and 130 for text. ForwardText and ForwardValue set the kind afresh, so a flag
// already in v does not disturb them, while ForwardSame works on the kind it finds.
TEST(Links, ForwardVariantsSetKindAndPayload) {
  TLink out;
  TData v = IntegerValue(1);
  ForwardEmpty(v, out);
  EXPECT_EQ(v.Kind, 128);
  EXPECT_EQ(v.ForwardLink, &out);
  ForwardText(v, out, "x");
  EXPECT_EQ(v.Kind, 130);
  TData src = RealValueOf(1.5);
  ForwardValue(v, out, src);
  EXPECT_EQ(v.Kind, dtReal | kForwardFlag);
  ForwardSame(v, out);
  EXPECT_EQ(v.Kind, dtReal) << "adding the flag twice clears it";
}

TEST(StartHandlers, RunInRegistrationOrderOnce) {
  Order order;
  auto first = [](void* o) { static_cast<Order*>(o)->events.push_back("first"); };
  auto second = [](void* o) { static_cast<Order*>(o)->events.push_back("second"); };
  SetStartHandlersRan(false);
  RegisterStartHandler(first, &order);
  RegisterStartHandler(second, &order);
  Order dropped;
  RegisterStartHandler(first, &dropped);
  // Removal goes by object, not by function: the same handler stays registered for order.
  UnregisterStartHandlers(&dropped);
  RunStartHandlers();
  // The second call must add no further events.
  RunStartHandlers();
  EXPECT_EQ(order.events, (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(dropped.events.empty());
  EXPECT_TRUE(StartHandlersRan());
  SetStartHandlersRan(false);
}

}  // namespace
