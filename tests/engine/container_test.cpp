#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/container.h"
#include "engine/text_utils.h"
#include "tests/support/dispatch_scope.h"

namespace {

std::vector<std::string> gEvents;

// An element that logs its construction, destruction and inputs.
class Probe : public TElement {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  ~Probe() override { gEvents.push_back("free " + name_); }
  void StopThreads() override { gEvents.push_back("stop " + name_); }

  // The text is logged before the forward, which overwrites v with the new integer. An input of 1
  // is logged as 1 and leaves through Out as 2.
  void Receive(TData& v) {
    gEvents.push_back(name_ + " got " + ToText(v));
    if (forward) ForwardInteger(v, Out, ToInteger(v) + 1);
  }
  // Reads a parameter through its pin with a property default of 5.
  void ReadParameter(TData& v) { lastRead = ReadInteger(v, Param, 5); }

  TLink Out;
  TLink Param;
  bool forward = false;
  // Starts at -1, which no test expects, so a parameter that was never read cannot pass for 0, 3
  // or 5.
  int lastRead = -1;

 private:
  std::string name_;
};

class ValueProvider : public TElement {
 public:
  explicit ValueProvider(TData answer) : answer_(std::move(answer)) {}
  void Value(TData& v) { v = answer_; }

 private:
  TData answer_;
};

// Inner scheme: input 0 -> Inner.Receive -> forwards +1 -> container output 0;
// Inner.Param reads container pin 0; data output 0 answers 77.
class InnerScheme : public TClassMultiBase {
 public:
  // Edge has to exist before links are tied to it, so AddEdge comes first; AttachEdge then joins
  // the finished wiring to the container. Input 0 triggers Receive and input 1 triggers
  // ReadParameter.
  InnerScheme(TQVMultiElementEx* container, QWidget*, TSchemeBase*) {
    AddEdge(2, 1);
    Inner = Add<Probe>("inner");
    Answer = Add<ValueProvider>(IntegerValue(77));
    Inner->forward = true;
    Connect<&TQVEditMultiEx::Output>(Inner->Out, Edge, 0);
    Connect<&TQVEditMultiEx::Pin>(Inner->Param, Edge, 0);
    Connect<&Probe::Receive>(Edge->Inputs[0], Inner);
    Connect<&Probe::ReadParameter>(Edge->Inputs[1], Inner);
    Connect<&ValueProvider::Value>(Edge->DataOutputs[0], Answer);
    AttachEdge(container);
    gEvents.push_back("built inner");
  }
  // A derived destructor's body runs before its base class's, so this entry comes ahead of the
  // inner probe's "free inner".
  ~InnerScheme() override { gEvents.push_back("free inner scheme"); }

  Probe* Inner;
  ValueProvider* Answer;
};

class OuterScheme : public TSchemeBase {
 public:
  // SetCreateScheme builds the inner instance at once, so it comes last, when ParentScheme, the
  // point counts and the links are set. The order of the Add calls matters too: the destruction
  // test expects its reverse.
  explicit OuterScheme(const TData& pinAnswer, bool connectPin = true) {
    Before = Add<Probe>("before");
    Box = Add<TQVMultiElementEx>(nullptr);
    Box->SetPointCounts(1, 1);
    After = Add<Probe>("after");
    PinSource = Add<ValueProvider>(pinAnswer);
    Connect<&Probe::Receive>(Box->Outputs[0], After);
    if (connectPin) Connect<&ValueProvider::Value>(Box->Pins[0], PinSource);
    Box->ParentScheme = this;
    Box->SetCreateScheme(&CreateSchemeOf<InnerScheme>);
  }
  // The cast is unchecked and Current is null once the instance is destroyed, so this may be
  // called only while an InnerScheme instance exists.
  InnerScheme* Inner() const { return static_cast<InnerScheme*>(Box->Current->Scheme); }

  Probe* Before;
  TQVMultiElementEx* Box;
  Probe* After;
  ValueProvider* PinSource;
};

class Containers : public testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  DispatchScope dispatch;
};

TEST_F(Containers, InputsOutputsAndForwardingCrossTheEdge) {
  OuterScheme outer(IntegerValue(3));
  ASSERT_NE(outer.Box->Current, nullptr);
  TData v = IntegerValue(1);
  outer.Box->Input(v, 0);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"built inner", "inner got 1", "after got 2"}))
      << "the inner forward runs inside the container before the call returns";

  TData answer;
  outer.Box->DataOut(answer, 0);
  EXPECT_EQ(answer.IntValue, 77);
  // An index past the last data output answers dtNoValue, replacing the kind left by the 77
  // before.
  outer.Box->DataOut(answer, 5);
  EXPECT_EQ(answer.Kind, dtNoValue);
  TData ignored = IntegerValue(1);
  outer.Box->Input(ignored, 9);  // no such input: nothing happens
}

TEST_F(Containers, PinsThroughTheEdge) {
  struct Case {
    bool connected;
    TData answer;
    int expected;
  };
  const Case cases[] = {
      {true, IntegerValue(3), 3},
      {true, TData{}, 0},           // a provider answering empty gives 0
      {false, IntegerValue(3), 5},  // a dangling container pin falls back to the default
  };
  for (const Case& c : cases) {
    OuterScheme outer(c.answer, c.connected);
    TData v;
    outer.Box->Input(v, 1);
    EXPECT_EQ(outer.Inner()->Inner->lastRead, c.expected);
  }
}

// The inner block ends the scheme's life before the log is compared. PinSource was added last but
// appears nowhere in the lists, as ValueProvider logs nothing.
TEST_F(Containers, DestructionStopsEveryThreadFirstThenFreesInReverseOrderDepthFirst) {
  {
    OuterScheme outer(IntegerValue(0));
    gEvents.clear();
  }
  // Every element, inner ones too, is quieted before the first one goes;
  // freeing the instance quiets it again (harmless: the step is idempotent).
  EXPECT_EQ(gEvents, (std::vector<std::string>{"stop after", "stop inner", "stop before",
                                               "free after", "stop inner", "free inner scheme",
                                               "stop inner", "free inner", "free before"}));

  OuterScheme outer(IntegerValue(0));
  gEvents.clear();
  // StopThreads frees nothing, so the instance is still there for DestroyInstance below, which
  // touches only the inner scheme.
  outer.StopThreads();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"stop after", "stop inner", "stop before"}));
  gEvents.clear();
  outer.Box->DestroyInstance(outer.Box->Current);
  EXPECT_EQ(gEvents, (std::vector<std::string>{"stop inner", "free inner scheme", "stop inner",
                                               "free inner"}));
}

TEST_F(Containers, SelfDestructionIsRefused) {
  static std::vector<std::string> messages;
  messages.clear();
  auto previous =
      SetDebugMessagePresenter([](const std::string& text) { messages.push_back(text); });

  OuterScheme outer(IntegerValue(0));
  // The container output leads to an element that tries to destroy the
  // instance that is calling out right now.
  struct Destroyer {
    TQVMultiElementEx* box;
    void Receive(TData&) { box->DestroyInstance(box->Current); }
  } destroyer{outer.Box};
  Connect<&Destroyer::Receive>(outer.Box->Outputs[0], &destroyer);
  TData v = IntegerValue(1);
  outer.Box->Input(v, 0);
  EXPECT_EQ(messages, std::vector<std::string>{"Self destruction is not allowed !!!"});
  ASSERT_NE(outer.Box->Current, nullptr) << "the instance stays";

  outer.Box->DestroyInstance(outer.Box->Current);  // outside the call it goes
  EXPECT_EQ(outer.Box->Current, nullptr);
  EXPECT_TRUE(outer.Box->Instances.empty());
  SetDebugMessagePresenter(previous);
}

TEST_F(Containers, InstancesMadeAfterStartRunStartHandlersAtOnce) {
  static int started = 0;
  started = 0;
  struct FormLike : TClassMultiBase {
    FormLike(TQVMultiElementEx* container, QWidget*, TSchemeBase*) {
      AddEdge(0, 0);
      RegisterStartHandler([](void*) { ++started; }, this);
      AttachEdge(container);
    }
  };
  // The flag is shared by the whole program, so it is set to false here whatever earlier tests
  // left, and again at the end for later ones.
  SetStartHandlersRan(false);
  TQVMultiElementEx early(nullptr);
  early.SetCreateScheme(&CreateSchemeOf<FormLike>);
  EXPECT_EQ(started, 0) << "left for the program start";
  RunStartHandlers();
  EXPECT_EQ(started, 1);

  TQVMultiElementEx late(nullptr);
  // No second RunStartHandlers follows; the count goes from 1 to 2 inside SetCreateScheme.
  late.SetCreateScheme(&CreateSchemeOf<FormLike>);
  EXPECT_EQ(started, 2) << "created after start: handled at once";
  EXPECT_TRUE(StartHandlersRan());
  SetStartHandlersRan(false);
}

// A wiring slip (one pin more than the container was sized for) stops a
// debug build at the link, naming the container, the kind of point and the
// index, instead of writing past the end of the list.
TEST(ContainerPoints, IndexPastTheEndStopsNamingTheContainerAndIndex) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TQVMultiElementEx box(nullptr);
  box.SetPointCounts(1, 13, "output window");
  ValueProvider answer(TData{});
  Connect<&ValueProvider::Value>(box.Pins[12], &answer);
  EXPECT_TRUE(box.Pins[12].IsConnected());
  EXPECT_DEATH(Connect<&ValueProvider::Value>(box.Pins[13], &answer),
               "output window: pin 13 is past the end \\(13 pins\\)");
  EXPECT_DEATH(box.Outputs[1], "output window: output 1 is past the end \\(1 outputs\\)");
  TQVEditMultiEx edge(3, 2, "tile mosaic");
  EXPECT_DEATH(edge.Inputs[3], "tile mosaic: input 3 is past the end");
  EXPECT_DEATH(edge.DataOutputs[2], "tile mosaic: data output 2 is past the end");
#endif
}

// A pin the container's scheme expects but no link fills is named once the
// outer scheme's links are made.
TEST(ContainerPoints, AnUnconnectedPinIsNamedInDebugBuilds) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TQVMultiElementEx box(nullptr);
  box.SetPointCounts(0, 3, "tile mosaic");
  ValueProvider answer(TData{});
  Connect<&ValueProvider::Value>(box.Pins[0], &answer);
  Connect<&ValueProvider::Value>(box.Pins[2], &answer);
  EXPECT_DEATH(ExpectPinsConnected(box), "tile mosaic: pin 1 is not connected");
  Connect<&ValueProvider::Value>(box.Pins[1], &answer);
  ExpectPinsConnected(box);
#endif
}

}  // namespace
