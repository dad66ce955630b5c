// OSC datagrams taken apart and applied to a real control window in
// process: bundles, broken datagrams, the fuzzer's corpus replayed, and
// what is written reads back the same. (The real program with liblo's own
// tools: tests/app/osc_test.sh.)
#include "app/osc_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/ui_text.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/test_support.h"

namespace osc_messages_test {

std::vector<uint8_t> Bytes(const std::string& path, std::vector<TOscArg> args = {}) {
  return OscBytes({path, std::move(args)});
}

// "#bundle", a time tag, and each element led by its size.
std::vector<uint8_t> Bundle(const std::vector<std::vector<uint8_t>>& elements) {
  std::vector<uint8_t> b = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  for (const auto& e : elements) {
    const uint32_t n = uint32_t(e.size());
    b.insert(b.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

std::string Read(const std::vector<uint8_t>& bytes, std::vector<TOscMessage>& out) {
  return ReadOscPacket(bytes.data(), bytes.size(), out);
}

TEST(OscMessages, BundlesAreOpenedInOrderAndBrokenDatagramsSaid) {
  const auto a = Bytes("/flickerbox/intensity", {{'i', 200, 0, {}}});
  const auto b = Bytes("/flickerbox/source", {{'s', 0, 0, "video"}});
  std::vector<TOscMessage> got;
  EXPECT_EQ(Read(Bundle({Bundle({a}), b}), got), "");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Path, "/flickerbox/intensity");
  EXPECT_EQ(got[0].Args[0].Whole, 200);
  EXPECT_EQ(got[1].Args[0].Text, "video");

  std::vector<uint8_t> deep = a;
  for (int i = 0; i < 9; ++i) deep = Bundle({deep});
  auto cut = Bundle({a, b});
  cut.resize(cut.size() - 4);
  struct Row {
    std::vector<uint8_t> bytes;
    const char* says;
  };
  const Row rows[] = {
      {{}, "no OSC address"},
      {{'/', 'x'}, "no OSC address"},
      {std::vector<uint8_t>(a.begin(), a.end() - 4), "not an OSC message"},
      {deep, "nested too deep"},
      {cut, "size is wrong"},
      {Bundle({{}}), "size is wrong"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    std::vector<TOscMessage> out;
    EXPECT_NE(Read(row.bytes, out).find(row.says), std::string::npos) << Read(row.bytes, out);
  }
}

class OscApplyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseUiLanguage("ru"));
    scheme_ = std::make_unique<TClassMainForm_1FF8B90>();
  }
  std::unique_ptr<TClassMainForm_1FF8B90> scheme_;
};

// Every input the fuzzer keeps goes through the handler again.
TEST_F(OscApplyTest, TheFuzzCorpusIsReadAndApplied) {
  int files = 0, messages = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(SourceDir() + "/fuzz/corpus/fuzz_osc")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    std::vector<TOscMessage> got;
    Read(bytes, got);
    for (const TOscMessage& m : got) {
      const TOscOutcome outcome = ApplyOscMessage(*scheme_, m);
      EXPECT_FALSE(outcome.Answer && !outcome.Problem.empty()) << entry.path();
      ++messages;
    }
    ++files;
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(messages, files);
}

// A query's answer, written and read again, is what the window holds.
TEST_F(OscApplyTest, AnswersReadBackAsTheWindowsValues) {
  for (const TControlValue& value : ControlValues()) {
    SCOPED_TRACE(value.Name);
    const TOscOutcome outcome =
        ApplyOscMessage(*scheme_, {std::string(kOscPrefix) + value.Name, {}});
    EXPECT_EQ(outcome.Problem, "");
    EXPECT_EQ(outcome.Answer, value.Kind != TValueKind::Action);
    if (!outcome.Answer) continue;
    std::vector<TOscMessage> again;
    ASSERT_EQ(Read(OscBytes(outcome.Reply), again), "");
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again[0].Args.size(), 1u);
    const TOscArg& arg = again[0].Args[0];
    const std::string now = ReadControlValue(*scheme_, value);
    if (value.Kind == TValueKind::Choice) EXPECT_EQ(arg.Text, now);
    else if (value.Kind == TValueKind::Switch) EXPECT_EQ(arg.Whole, now == "true" ? 1 : 0);
    else if (value.Kind == TValueKind::Text && arg.Type == 's') EXPECT_EQ(arg.Text, now);
    else if (value.Kind == TValueKind::Text)
      EXPECT_FLOAT_EQ(arg.Real, std::strtod(now.c_str(), nullptr));
    else EXPECT_EQ(std::to_string(arg.Whole), now);
  }
}
}  // namespace osc_messages_test
