// The command-line parser: what each line means, what it refuses, and that
// --help names exactly the options the parser knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/options.h"
#include "schemes/control_values.h"

namespace {
using TAction = TProgramOptions::TAction;

// The parser expects the whole command line, so the program's name goes in front and each row
// lists only what a user types after it.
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
      {{"--beats", "song.mp3"}, TAction::Beats, "", "", "", 30, std::nullopt, 0},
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
  // The options lean on each other: --picture and --dump need --headless, --headless needs
  // --frames, and --dump-last needs --dump. Taking one out makes the line an error.
  const TParsedOptions p =
      Parse({"--headless", "--frames", "2", "--picture", "a.jpg", "--dump", "out", "--dump-last"});
  ASSERT_EQ(p.Error, "");
  EXPECT_TRUE(p.Options.Headless);
  EXPECT_EQ(p.Options.Picture, "a.jpg");
  EXPECT_EQ(p.Options.DumpDir, "out");
  EXPECT_TRUE(p.Options.DumpLastOnly);
}

TEST(Options, MidiTakesItsApiPortAndMap) {
  const TParsedOptions p =
      Parse({"--midi", "--midi-api", "jack", "--midi-port", "nanoKONTROL2", "--midi-map", "k.map"});
  ASSERT_EQ(p.Error, "");
  EXPECT_TRUE(p.Options.Midi);
  EXPECT_EQ(p.Options.MidiApi, "jack");
  EXPECT_EQ(p.Options.MidiPort, "nanoKONTROL2");
  EXPECT_EQ(p.Options.MidiMap, "k.map");
  EXPECT_FALSE(Parse({}).Options.Midi);
}

TEST(Options, RenderTakesItsOwnOptions) {
  // The size and the rate sit on their upper limits: the table of refusals below turns down
  // 7682x4320 and 121 frames a second.
  TParsedOptions p = Parse({"--render", "t.mp3", "--out", "v.MKV", "--size", "7680x4320", "--fps",
                            "120", "--clip", "c.avi", "--seed", "9", "--preset", "p.ini"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.RenderTrack, "t.mp3");
  EXPECT_EQ(p.Options.OutFile, "v.MKV");
  EXPECT_EQ(p.Options.RenderWidth, 7680);
  EXPECT_EQ(p.Options.RenderHeight, 4320);
  EXPECT_EQ(p.Options.RenderFps, 120);
  EXPECT_EQ(p.Options.Clip, "c.avi");
  // Without --size and --fps the defaults apply, 1920 by 1080 at 30. A picture is accepted here
  // without --headless because --render can use it too.
  p = Parse({"--render", "t.mp3", "--out", "v.mp4", "--picture", "a.jpg"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.RenderWidth, 1920);
  EXPECT_EQ(p.Options.RenderHeight, 1080);
  EXPECT_EQ(p.Options.RenderFps, 30);
  EXPECT_EQ(p.Options.Picture, "a.jpg");
}

// --play and the plain words of the line (a file manager's %F) make the
// playlist; the values of Qt's own options are none of them.
TEST(Options, PlaylistFileNamesAndTheCover) {
  TParsedOptions p = Parse({"--play", "a.m3u", "one.mp3", "-platform", "offscreen", "-reverse",
                            "two words.flac", "--play=music", "--picture", "cover"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.Play, (std::vector<std::string>{"a.m3u", "music"}));
  EXPECT_EQ(p.Options.Files, (std::vector<std::string>{"one.mp3", "two words.flac"}));
  EXPECT_EQ(p.Options.Picture, "cover");
  p = Parse({"--render", "t.mp3", "--out", "v.mp4", "--picture", "cover"});
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.Options.Picture, "cover");
}

TEST(Options, OscAddresses) {
  struct Row {
    std::vector<std::string> args;
    std::string host, sendHost;
    uint16_t port, sendPort;
  };
  const Row rows[] = {
      {{"--osc", "9000"}, "127.0.0.1", "", 9000, 0},
      {{"--osc", "0.0.0.0:9000"}, "0.0.0.0", "", 9000, 0},
      {{"--osc-send", "localhost:9001"}, "", "localhost", 0, 9001},
      {{"--headless", "--frames", "1", "--osc=7000", "--osc-send", "10.0.0.2:65535"},
       "127.0.0.1",
       "10.0.0.2",
       7000,
       65535},
  };
  for (const Row& row : rows) {
    const TParsedOptions p = Parse(row.args);
    ASSERT_EQ(p.Error, "");
    EXPECT_EQ(p.Options.OscHost, row.host);
    EXPECT_EQ(p.Options.OscPort, row.port);
    EXPECT_EQ(p.Options.OscSendHost, row.sendHost);
    EXPECT_EQ(p.Options.OscSendPort, row.sendPort);
  }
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
      {{"--headless", "--frames", "1", "--picture", "cover"}, "--picture cover needs a track"},
      {{"--headless", "--frames", "1", "--play", "a.mp3"}, "--play is for the desktop program"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--play", "a.mp3"}, "--play is for the desktop"},
      {{"--play"}, "needs a value"},
      {{"--dump", "d"}, "needs --headless"},
      {{"--headless", "--frames", "1", "--dump-last"}, "needs --dump"},
      {{"--headless", "--frames", "1", "--record", "a.mp4"}, "cannot be combined"},
      {{"--headless", "--frames", "1", "--capture-device", "x"}, "no device"},
      {{"--headless", "--frames", "1", "--screen", "1"}, "no screen"},
      {{"--screen", "left"}, "not a screen number"},
      {{"--screen", "64"}, "not a screen number"},
      {{"--lang", "fr"}, "not ru or en"},
      {{"--render", "t.mp3"}, "needs --out"},
      {{"--beats"}, "needs a value"},
      {{"--beats", "t.mp3", "--render", "t.mp3", "--out", "v.mp4"}, "--beats"},
      {{"--beats", "t.mp3", "--headless", "--frames", "1"}, "--beats"},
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
      {{"--midi", "--midi-api", "coreaudio"}, "--midi-api: not alsa or jack: coreaudio"},
      {{"--midi-port", "x"}, "--midi-port needs --midi"},
      {{"--midi-api", "jack"}, "--midi-api needs --midi"},
      {{"--midi-map", "m.txt"}, "--midi-map needs --midi"},
      {{"--midi", "--headless", "--frames", "2"}, "--midi needs the windows"},
      {{"--midi", "--render", "t.mp3", "--out", "v.mp4"}, "--midi needs the windows"},
      {{"--osc", "0"}, "--osc: not PORT or ADDR:PORT"},
      {{"--osc", "65536"}, "--osc: not PORT"},
      {{"--osc", ":9000"}, "--osc: not PORT"},
      {{"--osc", "0.0.0.0:port"}, "--osc: not PORT"},
      {{"--osc-send", "9001"}, "--osc-send: not HOST:PORT"},
      {{"--osc-send", "localhost:"}, "--osc-send: not HOST:PORT"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--osc", "9000"}, "--osc"},
      {{"--remote", "65536"}, "--remote: not a port"},
      {{"--remote", "::1:8080"}, "--remote: not a port"},
      {{"--remote", ":8080"}, "--remote: not a port"},
      {{"--remote", "127.0.0.1:"}, "--remote: not a port"},
      {{"--remote-token", "t"}, "--remote-token needs --remote"},
      {{"--render", "t.mp3", "--out", "v.mp4", "--remote", "8080"}, "--remote cannot drive it"},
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
                             "--play",         "--midi",           "--midi-api",      "--midi-port",
                             "--midi-map",     "--beats",          "--osc",           "--osc-send",
                             "--remote",       "--remote-token",   "--link"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("/iq"), std::string::npos);
}

// The remote page's address: a port alone is the loopback's.
TEST(Options, TheRemotePagesAddress) {
  struct Row {
    std::string value, address;
    uint16_t port;
  };
  const Row rows[] = {
      {"8080", "127.0.0.1", 8080},
      {"0", "127.0.0.1", 0},
      {"0.0.0.0:9000", "0.0.0.0", 9000},
      {"[::1]:8080", "::1", 8080},
  };
  for (const Row& row : rows) {
    const TParsedOptions p = Parse({"--remote", row.value});
    ASSERT_EQ(p.Error, "") << row.value;
    EXPECT_EQ(p.Options.RemoteAddress, row.address);
    EXPECT_EQ(p.Options.RemotePort, row.port);
  }
  EXPECT_FALSE(Parse({}).Options.RemotePort);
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
    if (InPresets(value)) settable.push_back(value.Name);
  EXPECT_EQ(listed, settable);
  // The actions and what is only shown are named too, for OSC.
  EXPECT_NE(
      help.find(
          "  actions: restart stop play tap clear_taps\n  read only: burst_count tempo beat onset "
          "confidence\n"),
      std::string::npos)
      << help;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "burst_count"), 0);
}
}  // namespace
