// The command-line parser: what each line means, what it refuses, and that
// --help names exactly the options the parser knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/options.h"
#include "schemes/control_values.h"

namespace {
using TAction = TProgramOptions::TAction;

TParsedOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "flickerbox");
  return ParseProgramOptions(args);
}

TEST(Options, LinesThatAreUnderstood) {
  struct Row {
    std::vector<std::string> args;
    TAction action;
    std::string capture, output, record;
    int fps;
    std::optional<uint32_t> seed;
    int frames;
  };
  // clang-format off
  const Row rows[] = {
      {{}, TAction::Run, "", "", "", 30, std::nullopt, 0},
      // Words that are not ours were always ignored, Qt's single-dash ones too.
      {{"whatever", "-platform", "offscreen"}, TAction::Run, "", "", "", 30, std::nullopt, 0},
      {{"/iq"}, TAction::Info, "", "", "", 30, std::nullopt, 0},
      {{"/iq", "--bogus"}, TAction::Info, "", "", "", 30, std::nullopt, 0},
      {{"--help"}, TAction::Help, "", "", "", 30, std::nullopt, 0},
      {{"-h", "--seed", "nonsense"}, TAction::Help, "", "", "", 30, std::nullopt, 0},
      {{"--list-devices"}, TAction::ListDevices, "", "", "", 30, std::nullopt, 0},
      {{"--capture-device", "Monitor of Speakers", "--output-device=Speakers"}, TAction::Run,
       "Monitor of Speakers", "Speakers", "", 30, std::nullopt, 0},
      {{"--record", "show.MP4", "--record-fps", "60"}, TAction::Run, "", "", "show.MP4", 60,
       std::nullopt, 0},
      {{"--record=a.mkv"}, TAction::Run, "", "", "a.mkv", 30, std::nullopt, 0},
      {{"--seed", "0"}, TAction::Run, "", "", "", 30, 0u, 0},
      {{"--seed", "4294967295"}, TAction::Run, "", "", "", 30, 4294967295u, 0},
      {{"--seed", "0x12345678"}, TAction::Run, "", "", "", 30, 0x12345678u, 0},
      {{"--seed", "0XdeadBEEF"}, TAction::Run, "", "", "", 30, 0xDEADBEEFu, 0},
      {{"--seed", "0xFFFFFFFF"}, TAction::Run, "", "", "", 30, 0xFFFFFFFFu, 0},
      {{"--headless", "--frames", "7", "--seed", "3"}, TAction::Run, "", "", "", 30, 3u, 7},
  };
  // clang-format on
  for (const Row& row : rows) {
    const TParsedOptions p = Parse(row.args);
    SCOPED_TRACE(row.args.empty() ? std::string("(none)") : row.args[0]);
    EXPECT_EQ(p.Error, "");
    EXPECT_EQ(p.Options.Action, row.action);
    EXPECT_EQ(p.Options.CaptureDevice, row.capture);
    EXPECT_EQ(p.Options.OutputDevice, row.output);
    EXPECT_EQ(p.Options.RecordFile, row.record);
    EXPECT_EQ(p.Options.RecordFps, row.fps);
    EXPECT_EQ(p.Options.Seed, row.seed);
    EXPECT_EQ(p.Options.Frames, row.frames);
  }
}

// The box's language is honoured on either side of "/iq"; nothing else
// on the line counts, as before.
TEST(Options, TheInfoBoxTakesTheLanguageOnEitherSide) {
  const struct {
    std::vector<std::string> args;
    std::string language;
  } rows[] = {
      {{"/iq", "--lang", "en"}, "en"},
      {{"--lang", "en", "/iq"}, "en"},
      {{"--lang=en", "/iq", "--bogus"}, "en"},
      {{"/iq", "--seed", "x", "--lang=ru"}, "ru"},
      {{"/iq"}, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args[0] + " " + row.args.back());
    const TParsedOptions p = Parse(row.args);
    EXPECT_EQ(p.Error, "");
    EXPECT_EQ(p.Options.Action, TAction::Info);
    EXPECT_EQ(p.Options.Language, row.language);
  }
  EXPECT_EQ(Parse({"--seed", "1", "/iq"}).Options.Action, TAction::Run)
      << "not first: a plain word";
  EXPECT_NE(Parse({"/iq", "--lang", "fr"}).Error.find("not ru or en"), std::string::npos);
}

TEST(Options, HeadlessPictureAndDump) {
  const TParsedOptions p =
      Parse({"--headless", "--frames", "2", "--picture", "a.jpg", "--dump", "out", "--dump-last"});
  ASSERT_EQ(p.Error, "");
  EXPECT_TRUE(p.Options.Headless);
  EXPECT_EQ(p.Options.Picture, "a.jpg");
  EXPECT_EQ(p.Options.DumpDir, "out");
  EXPECT_TRUE(p.Options.DumpLastOnly);
}

TEST(Options, RenderTakesItsOwnOptions) {
  TParsedOptions p = Parse({"--render", "t.mp3", "--out", "v.MKV", "--size", "7680x4320", "--fps",
                            "120", "--clip", "c.avi", "--seed", "9", "--preset", "p.ini"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.RenderTrack, "t.mp3");
  EXPECT_EQ(p.Options.OutFile, "v.MKV");
  EXPECT_EQ(p.Options.RenderWidth, 7680);
  EXPECT_EQ(p.Options.RenderHeight, 4320);
  EXPECT_EQ(p.Options.RenderFps, 120);
  EXPECT_EQ(p.Options.Clip, "c.avi");
  p = Parse({"--render", "t.mp3", "--out", "v.mp4", "--picture", "a.jpg"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.RenderWidth, 1920);
  EXPECT_EQ(p.Options.RenderHeight, 1080);
  EXPECT_EQ(p.Options.RenderFps, 30);
  EXPECT_EQ(p.Options.Picture, "a.jpg");
}

TEST(Options, LinkIsForTheDesktopRun) {
  EXPECT_FALSE(Parse({}).Options.Link);
  const TParsedOptions p = Parse({"--link", "--record", "a.mp4", "--screen", "1"});
  EXPECT_EQ(p.Error, "");
  EXPECT_TRUE(p.Options.Link);
}

TEST(Options, LinesThatAreRefusedWithOneLine) {
  struct Row {
    std::vector<std::string> args;
    std::string says;
  };
  const Row rows[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--list-devices=yes"}, "takes no value"},
      {{"--capture-device"}, "needs a value"},
      {{"--output-device="}, "needs a value"},
      {{"--record", "show.avi"}, ".mp4 or .mkv"},
      {{"--record", "a.mp4", "--record-fps", "0"}, "--record-fps"},
      {{"--record", "a.mp4", "--record-fps", "121"}, "--record-fps"},
      {{"--record", "a.mp4", "--record-fps", "3x"}, "--record-fps"},
      {{"--record-fps", "25"}, "needs --record"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "0x"}, "--seed"},
      {{"--headless"}, "needs --frames"},
      {{"--frames", "3"}, "needs --headless"},
      {{"--headless", "--frames", "0"}, "--frames"},
      {{"--picture", "a.jpg"}, "needs --headless"},
      {{"--dump", "d"}, "needs --headless"},
      {{"--headless", "--frames", "1", "--dump-last"}, "needs --dump"},
      {{"--headless", "--frames", "1", "--record", "a.mp4"}, "cannot be combined"},
      {{"--headless", "--frames", "1", "--capture-device", "x"}, "no device"},
      {{"--headless", "--frames", "1", "--screen", "1"}, "no screen"},
      {{"--screen", "left"}, "not a screen number"},
      {{"--screen", "64"}, "not a screen number"},
      {{"--lang", "fr"}, "not ru or en"},
      {{"--render", "t.mp3"}, "needs --out"},
      {{"--out", "v.mp4"}, "needs --render"},
      {{"--size", "640x360"}, "--size needs --render"},
      {{"--clip", "c.avi"}, "--clip needs --render"},
      {{"--render", "t.mp3", "--out", "v.webm"}, ".mp4 or .mkv"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "7682x4320"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "640x361"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "640"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "0x0"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--fps", "121"}, "--fps"},
      // Decimal where the README says decimal: only the seed takes "0x".
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "640x0x1e0"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "0x280x480"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--size", "+640x480"}, "--size"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--fps", "0x10"}, "--fps"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--fps", "010x"}, "--fps"},
      {{"--record", "a.mp4", "--record-fps", "0x1e"}, "--record-fps"},
      {{"--headless", "--frames", "0x10"}, "--frames"},
      {{"--headless", "--frames", "99999999999999999999"}, "--frames"},
      {{"--screen", "0x1"}, "not a screen number"},
      {{"--seed", "0x100000000"}, "--seed"},
      {{"--seed", "99999999999999999999"}, "--seed"},
      {{"--seed", "$ff"}, "--seed"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--picture", "a.jpg", "--clip", "c.avi"},
       "choose one"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--headless", "--frames", "2"}, "--headless"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--record", "r.mp4"}, "--record"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--screen", "1"}, "no screen"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--link"}, "cannot follow --link"},
      {{"--headless", "--frames", "1", "--link"}, "cannot follow --link"},
      {{"--link=yes"}, "takes no value"},
  };
  for (const Row& row : rows) {
    const TParsedOptions p = Parse(row.args);
    SCOPED_TRACE(row.args[0]);
    EXPECT_NE(p.Error.find(row.says), std::string::npos) << p.Error;
    EXPECT_EQ(p.Error.find('\n'), std::string::npos);
  }
}

TEST(Options, HelpNamesEveryOptionTheParserKnows) {
  const std::string help = ProgramHelpText();
  std::istringstream lines(help);
  std::string line;
  std::vector<std::string> named;
  while (std::getline(lines, line)) {
    if (line.rfind("  --", 0) != 0) continue;
    std::istringstream words(line);
    std::string name, value;
    words >> name >> value;
    // "--record FILE": an upper-case word after the name is its value.
    const bool takesValue = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 'A' && c <= 'Z';
    });
    std::vector<std::string> args{"flickerbox", name};
    if (takesValue) args.push_back("1");
    const TParsedOptions p = ParseProgramOptions(args);
    EXPECT_EQ(p.Error.find("unknown option"), std::string::npos) << name;
    named.push_back(name);
  }
  // One line for each option the parser knows, in its own order.
  EXPECT_EQ(named, ProgramOptionNames());
  for (const char* option : {"--list-devices", "--capture-device", "--output-device", "--record",
                             "--record-fps",   "--seed",           "--frames",        "--headless",
                             "--dump",         "--picture",        "--help",          "--preset",
                             "--lang",         "--list-screens",   "--screen",        "--render",
                             "--out",          "--size",           "--fps",           "--clip",
                             "--link"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("/iq"), std::string::npos);
}

// The keys a preset takes, as the list of the control window's values has
// them, and none of what the window only shows.
TEST(Options, HelpListsThePresetKeys) {
  const std::string help = ProgramHelpText();
  const size_t keys = help.find("The keys of a preset file");
  ASSERT_NE(keys, std::string::npos) << help;
  std::istringstream words(help.substr(help.find('\n', keys)));
  std::vector<std::string> listed;
  for (std::string word; words >> word;) listed.push_back(word);
  std::vector<std::string> settable;
  for (const TControlValue& value : ControlValues())
    if (value.Settable) settable.push_back(value.Name);
  EXPECT_EQ(listed, settable);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "burst_count"), 0);
}
}  // namespace
