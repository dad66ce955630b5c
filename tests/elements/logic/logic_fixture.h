#pragma once
// Shared helpers of the logic element tests: a fixture that turns dispatch on
// for one test, elements that record what reaches them, and a provider for
// data pins.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data.h"
#include "engine/link.h"

class LogicTest : public ::testing::Test {
 protected:
  void SetUp() override { EnableDispatch(); }
  void TearDown() override { DisableDispatch(); }
};

// A short readable form of a value: "i:5", "t:abc", "r:2.5", "empty", ...
inline std::string Describe(const TData& v) {
  switch (v.Kind) {
    case dtEmpty: return "empty";
    case dtInteger: return "i:" + std::to_string(v.IntValue);
    case dtText: return "t:" + v.Text;
    case dtReal: return "r:" + ToText(v);
    case dtNoValue: return "novalue";
    default: return "kind:" + std::to_string(v.Kind);
  }
}

// Records every value that reaches it; with a shared log it also notes the
// order in which several spies were reached.
struct Spy {
  explicit Spy(std::vector<std::string>* log = nullptr, std::string name = {})
      : log(log), name(std::move(name)) {}
  void Take(TData& v) {
    got.push_back(Describe(v));
    if (log) log->push_back(name + "=" + Describe(v));
  }
  // Like Take, then spoils the caller's record.
  void Consume(TData& v) {
    Take(v);
    MakeText(v, "spoiled");
  }
  std::vector<std::string>* log;
  std::string name;
  std::vector<std::string> got;
};

// Answers every pull with `answer`.
struct Source {
  TData answer;
  void Answer(TData& v) { v = answer; }
};

// A link straight to a point, as an outer element's output would be.
template <auto Member, class T>
TLink LinkTo(T* target, uint16_t index = 0) {
  TLink link;
  Connect<Member>(link, target, index);
  return link;
}

inline TData Empty() { return TData{}; }
