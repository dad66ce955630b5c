#include "app/options.h"

#include <limits>
#include <utility>

#include "app/cover_picture.h"
#include "engine/convert.h"
#include "schemes/control_values.h"

namespace {
// Value works twice: being null or not tells the parser whether to take a value, and its text is
// the placeholder shown in the help and in the "needs a value" message.
struct TOptionRow {
  const char* Name;
  const char* Value;  // null: the option takes no value
  const char* Help;
};

// --help prints this table, and the parser knows no option that is not in it.
constexpr TOptionRow kOptions[] = {
    {"--help", nullptr, "show this list and exit"},
    {"--list-devices", nullptr, "list the capture and output devices SDL sees, and exit"},
    {"--capture-device", "NAME", "listen to capture device NAME (a monitor takes what plays)"},
    {"--output-device", "NAME", "play the music on output device NAME"},
    {"--record", "FILE", "record the output window and the music into FILE (.mp4 or .mkv)"},
    {"--record-fps", "N", "frames per second of the recording, 1 to 120 (default 30)"},
    {"--seed", "N", "start the random generator at N (0 to 4294967295, or 0x...)"},
    {"--headless", nullptr, "run offscreen without sound, make --frames frames and exit"},
    {"--frames", "K", "the number of frames a headless run makes"},
    {"--picture", "FILE",
     "the JPEG background of a headless run or a render; cover: the track's own cover"},
    {"--dump", "DIR", "write the output window as DIR/frame-NNNNN.png after every frame"},
    {"--dump-last", nullptr, "with --dump: write only the last frame"},
    {"--render", "TRACK",
     "render TRACK into a video file offscreen, faster than real time, and exit"},
    {"--out", "FILE", "the file --render writes (.mp4 or .mkv)"},
    {"--size", "WxH", "the rendered picture's size, even, up to 7680x4320 (default 1920x1080)"},
    {"--fps", "N", "frames per second of the rendered file, 1 to 120 (default 30)"},
    {"--clip", "FILE", "the clip a render plays as the background (default: the stored one)"},
    {"--preset", "FILE", "load the control window's values from preset FILE at start"},
    {"--list-screens", nullptr, "list the screens (number, name, geometry) and exit"},
    {"--screen", "N", "maximise the output window on screen N (0 = the primary screen)"},
    {"--lang", "LANG", "the windows' texts: ru (the program's own, the default) or en"},
    {"--play", "PATH",
     "play a track, a folder or an .m3u list, track after track, round again (repeatable)"},
    {"--midi", nullptr, "open a MIDI input port named Flickerbox (Ctrl+click a control to learn)"},
    {"--midi-api", "API", "with --midi: alsa or jack (default: ALSA if /dev/snd/seq, else JACK)"},
    {"--midi-port", "NAME", "with --midi: connect the port to the MIDI port NAME at start"},
    {"--midi-map", "FILE", "with --midi: map knobs and pads by FILE's lines (name = cc CH NUM)"},
    {"--beats", "TRACK",
     "print TRACK's tempo and its beats as the live tracker hears them, and exit"},
    {"--osc", "[ADDR:]PORT",
     "take OSC messages /flickerbox/NAME on UDP PORT (of 127.0.0.1, or of ADDR)"},
    {"--osc-send", "HOST:PORT", "send OSC events (bursts, frames, read-only values) to HOST:PORT"},
    {"--remote", "[ADDR:]PORT",
     "serve the remote page on PORT at ADDR (default 127.0.0.1); the address is said at start"},
    {"--remote-token", "FILE", "with --remote: the token is the first line of FILE"},
    {"--link", nullptr, "join the Ableton Link session on the local network (shared tempo)"},
};

// Qt's own options that take the next word as their value ("-platform
// offscreen"): that word is no file to play.
bool TakesQtValue(const std::string& word) {
  static const char* const kQtValueOptions[] = {"-platform",
                                                "-platformpluginpath",
                                                "-platformtheme",
                                                "-plugin",
                                                "-qmljsdebugger",
                                                "-qwindowgeometry",
                                                "-geometry",
                                                "-qwindowicon",
                                                "-qwindowtitle",
                                                "-title",
                                                "-display",
                                                "-style",
                                                "-stylesheet",
                                                "-session",
                                                "-name",
                                                "-bg",
                                                "-background",
                                                "-fg",
                                                "-foreground",
                                                "-btn",
                                                "-button",
                                                "-font",
                                                "-fn",
                                                "-visual",
                                                "-ncols",
                                                "-cmap",
                                                "-im",
                                                "-inputstyle"};
  for (const char* option : kQtValueOptions)
    if (word == option) return true;
  return false;
}

// The match is exact, with no abbreviations, so a "=value" part must be cut off before the call.
// The pointer leads into the constant table and stays valid.
const TOptionRow* FindOption(const std::string& name) {
  for (const TOptionRow& row : kOptions)
    if (name == row.Name) return &row;
  return nullptr;
}

// A count, size or rate: decimal digits alone ("0x10" frames a second is a
// slip of the hand, not a wish for 16). Only the seed, a bit pattern more
// than a count, may also be written in hexadecimal.
bool ParseUnsigned(const std::string& text, uint64_t max, uint64_t& out,
                   TNumberSyntax syntax = TNumberSyntax::Digits) {
  int64_t value = 0;
  if (ParseWholeNumber(text, syntax, 0, int64_t(max), value) != TNumberCheck::Valid) return false;
  out = uint64_t(value);
  return true;
}

// "WxH", both even and within 7680 x 4320.
bool ParseSize(const std::string& text, int& width, int& height) {
  // "1920x1080" splits into "1920" and "1080". With nothing after the x, substr gives an empty
  // string, which ParseUnsigned refuses.
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  uint64_t w = 0, h = 0;
  if (!ParseUnsigned(text.substr(0, x), 7680, w) || !ParseUnsigned(text.substr(x + 1), 4320, h))
    return false;
  // Zero is even, so the lower bound needs its own test. The outputs are written after this point,
  // so a refused size leaves both untouched.
  if (w < 2 || h < 2 || w % 2 != 0 || h % 2 != 0) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

// Lowers ASCII capitals in `text` but not in `tail`, so `tail` must be given in lower case:
// "SHOW.MP4" ends with ".mp4".
bool EndsWith(const std::string& text, const std::string& tail) {
  // Without this test the unsigned subtraction below would wrap around for a text shorter than the
  // tail.
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    char c = text[text.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// A recording's or a render's file: the containers the recorder writes.
bool IsVideoFileName(const std::string& name) {
  return EndsWith(name, ".mp4") || EndsWith(name, ".mkv");
}

// "--lang" or "--lang=...".
bool IsLanguageOption(const std::string& word) {
  return word == "--lang" || word.rfind("--lang=", 0) == 0;
}

// "PORT" (with `host` as it is) or "HOST:PORT", the port from 1 to 65535.
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
  const size_t colon = text.rfind(':');
  uint64_t number = 0;
  if (!ParseUnsigned(colon == std::string::npos ? text : text.substr(colon + 1), 65535, number) ||
      number == 0)
    return false;
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    if (host.empty()) return false;
  }
  port = static_cast<uint16_t>(number);
  return true;
}

// "[ADDR:]PORT": ADDR an IPv4 address, or an IPv6 one in brackets; checked
// as an address when the server listens.
bool ParseRemote(const std::string& text, std::string& address, uint16_t& port) {
  std::string portText = text;
  if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
    address = text.substr(0, colon);
    portText = text.substr(colon + 1);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
      address = address.substr(1, address.size() - 2);
    else if (address.find(':') != std::string::npos || address.empty()) return false;
  }
  uint64_t number = 0;
  if (!ParseUnsigned(portText, 65535, number)) return false;
  port = static_cast<uint16_t>(number);
  return true;
}

// Frames a second of a recording or a render: 1 to 120.
bool ParseFrameRate(const std::string& text, uint64_t& rate) {
  // ParseUnsigned knows only an upper limit, so zero is turned away here.
  return ParseUnsigned(text, 120, rate) && rate >= 1;
}
}  // namespace

TParsedOptions ParseProgramOptions(const std::vector<std::string>& args) {
  TParsedOptions parsed;
  TProgramOptions& o = parsed.Options;
  auto fail = [&](std::string message) {
    parsed.Error = std::move(message);
    return parsed;
  };
  // The info box: "/iq" first, or after nothing but --lang. The rest of the
  // line is ignored as it always was, but for the language the box speaks.
  size_t word = 1;
  while (word < args.size() && IsLanguageOption(args[word]))
    word += args[word].find('=') == std::string::npos ? 2 : 1;
  if (word < args.size() && args[word] == "/iq") {
    o.Action = TProgramOptions::TAction::Info;
    for (size_t i = 1; i < args.size(); ++i) {
      if (!IsLanguageOption(args[i])) continue;
      const size_t eq = args[i].find('=');
      std::string value;
      if (eq != std::string::npos) value = args[i].substr(eq + 1);
      else if (i + 1 < args.size()) value = args[++i];
      if (value != "ru" && value != "en") return fail("--lang: not ru or en: " + value);
      o.Language = value;
    }
    return parsed;
  }
  // Help wins over everything else on the line, mistakes included.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      o.Action = TProgramOptions::TAction::Help;
      return parsed;
    }
  }
  bool fpsGiven = false;
  // The latest option that only a render takes.
  std::string renderOnly;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    // Only double-dash words are ours: single-dash ones are Qt's
    // ("-platform offscreen"), and other words were always ignored.
    if (name == "-h") name = "--help";
    if (name.rfind("--", 0) != 0) {
      if (name.size() > 1 && name[0] == '-') {
        if (TakesQtValue(name) && i + 1 < args.size()) ++i;
      } else if (!name.empty()) {
        o.Files.push_back(name);
      }
      continue;
    }
    std::string value;
    bool inlineValue = false;
    if (const size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      inlineValue = true;
    }
    const TOptionRow* row = FindOption(name);
    if (!row) return fail("unknown option " + name + " (see --help)");
    if (row->Value) {
      if (!inlineValue) {
        if (i + 1 >= args.size()) return fail(name + " needs a value: " + row->Value);
        value = args[++i];
      }
      if (value.empty()) return fail(name + " needs a value: " + row->Value);
    } else if (inlineValue) {
      return fail(name + " takes no value");
    }

    uint64_t number = 0;
    if (name == "--help") {
      o.Action = TProgramOptions::TAction::Help;
    } else if (name == "--list-devices") {
      if (o.Action == TProgramOptions::TAction::Run)
        o.Action = TProgramOptions::TAction::ListDevices;
    } else if (name == "--list-screens") {
      if (o.Action == TProgramOptions::TAction::Run)
        o.Action = TProgramOptions::TAction::ListScreens;
    } else if (name == "--screen") {
      if (!ParseUnsigned(value, 63, number)) return fail("--screen: not a screen number: " + value);
      o.Screen = static_cast<int>(number);
    } else if (name == "--capture-device") {
      o.CaptureDevice = value;
    } else if (name == "--output-device") {
      o.OutputDevice = value;
    } else if (name == "--record") {
      if (!IsVideoFileName(value))
        return fail("--record: the file must end in .mp4 or .mkv: " + value);
      o.RecordFile = value;
    } else if (name == "--record-fps") {
      if (!ParseFrameRate(value, number))
        return fail("--record-fps: not a rate from 1 to 120: " + value);
      o.RecordFps = static_cast<int>(number);
      fpsGiven = true;
    } else if (name == "--seed") {
      if (!ParseUnsigned(value, std::numeric_limits<uint32_t>::max(), number,
                         TNumberSyntax::DigitsOr0x))
        return fail("--seed: not a number from 0 to 4294967295: " + value);
      o.Seed = static_cast<uint32_t>(number);
    } else if (name == "--headless") {
      o.Headless = true;
    } else if (name == "--frames") {
      if (!ParseUnsigned(value, 1000000, number) || number < 1)
        return fail("--frames: not a count from 1 to 1000000: " + value);
      o.Frames = static_cast<int>(number);
    } else if (name == "--picture") {
      o.Picture = value;
    } else if (name == "--dump") {
      o.DumpDir = value;
    } else if (name == "--dump-last") {
      o.DumpLastOnly = true;
    } else if (name == "--beats") {
      o.BeatsTrack = value;
      if (o.Action == TProgramOptions::TAction::Run) o.Action = TProgramOptions::TAction::Beats;
    } else if (name == "--render") {
      o.RenderTrack = value;
    } else if (name == "--out") {
      if (!IsVideoFileName(value))
        return fail("--out: the file must end in .mp4 or .mkv: " + value);
      o.OutFile = value;
    } else if (name == "--size") {
      if (!ParseSize(value, o.RenderWidth, o.RenderHeight))
        return fail("--size: not an even size up to 7680x4320, like 1920x1080: " + value);
      renderOnly = "--size";
    } else if (name == "--fps") {
      if (!ParseFrameRate(value, number)) return fail("--fps: not a rate from 1 to 120: " + value);
      o.RenderFps = static_cast<int>(number);
      renderOnly = "--fps";
    } else if (name == "--clip") {
      o.Clip = value;
      renderOnly = "--clip";
    } else if (name == "--preset") {
      o.Preset = value;
    } else if (name == "--lang") {
      if (value != "ru" && value != "en") return fail("--lang: not ru or en: " + value);
      o.Language = value;
    } else if (name == "--play") {
      o.Play.push_back(value);
    } else if (name == "--midi") {
      o.Midi = true;
    } else if (name == "--midi-api") {
      if (value != "alsa" && value != "jack") return fail("--midi-api: not alsa or jack: " + value);
      o.MidiApi = value;
    } else if (name == "--midi-port") {
      o.MidiPort = value;
    } else if (name == "--midi-map") {
      o.MidiMap = value;
    } else if (name == "--osc") {
      o.OscHost = "127.0.0.1";
      if (!ParseHostPort(value, o.OscHost, o.OscPort))
        return fail("--osc: not PORT or ADDR:PORT (a port from 1 to 65535): " + value);
    } else if (name == "--osc-send") {
      if (value.find(':') == std::string::npos ||
          !ParseHostPort(value, o.OscSendHost, o.OscSendPort))
        return fail("--osc-send: not HOST:PORT (a port from 1 to 65535): " + value);
    } else if (name == "--remote") {
      uint16_t port = 0;
      if (!ParseRemote(value, o.RemoteAddress, port))
        return fail("--remote: not a port, or an address and a port like 127.0.0.1:8080: " + value);
      o.RemotePort = port;
    } else if (name == "--remote-token") {
      o.RemoteTokenFile = value;
    } else if (name == "--link") {
      o.Link = true;
    }
  }
  if (o.Action == TProgramOptions::TAction::Beats) {
    if (!o.RenderTrack.empty() || o.Headless || !o.RecordFile.empty() || !o.OutFile.empty())
      return fail(
          "--beats analyses a track and exits: it cannot be combined with --render, "
          "--headless or --record");
    return parsed;
  }
  if (o.Action != TProgramOptions::TAction::Run) return parsed;

  if (!o.Midi) {
    for (const auto& [given, option] : {std::pair{!o.MidiApi.empty(), "--midi-api"},
                                        std::pair{!o.MidiPort.empty(), "--midi-port"},
                                        std::pair{!o.MidiMap.empty(), "--midi-map"}})
      if (given) return fail(std::string(option) + " needs --midi");
  } else if (o.Headless || !o.RenderTrack.empty()) {
    return fail("--midi needs the windows: not with --headless or --render");
  }
  if (fpsGiven && o.RecordFile.empty()) return fail("--record-fps needs --record");
  if (!o.RemoteTokenFile.empty() && !o.RemotePort) return fail("--remote-token needs --remote");
  if (o.DumpLastOnly && o.DumpDir.empty()) return fail("--dump-last needs --dump");
  const bool cover = o.Picture == kCoverPictureWord;
  if (!o.Play.empty() && (o.Headless || !o.RenderTrack.empty()))
    return fail("--play is for the desktop program, not --headless or --render");
  if (!o.RenderTrack.empty()) {
    if (o.OutFile.empty()) return fail("--render needs --out");
    if (o.Headless) return fail("--render cannot be combined with --headless");
    if (!o.RecordFile.empty()) return fail("--render writes --out: --record cannot be added");
    if (o.Frames != 0 || !o.DumpDir.empty())
      return fail("--frames and --dump are for --headless, not --render");
    if (!o.CaptureDevice.empty() || !o.OutputDevice.empty())
      return fail("--render plays and hears nothing: no device can be chosen");
    if (o.Screen) return fail("--render shows nothing: no screen can be chosen");
    if (o.Link) return fail("--render keeps its own clock: it cannot follow --link");
    if (!o.Picture.empty() && !o.Clip.empty())
      return fail("--picture and --clip are two backgrounds: choose one");
    if (o.OscPort || o.OscSendPort)
      return fail("--render runs on a clock of its own: --osc and --osc-send cannot be added");
    if (o.RemotePort) return fail("--render runs on a clock of its own: --remote cannot drive it");
    return parsed;
  }
  if (!o.OutFile.empty()) return fail("--out needs --render");
  if (!renderOnly.empty()) return fail(renderOnly + " needs --render");
  if (o.Headless) {
    if (o.Frames == 0) return fail("--headless needs --frames");
    if (!o.RecordFile.empty()) return fail("--record cannot be combined with --headless");
    if (!o.CaptureDevice.empty() || !o.OutputDevice.empty())
      return fail("--headless plays and hears nothing: no device can be chosen");
    if (o.Screen) return fail("--headless shows nothing: no screen can be chosen");
    if (cover) return fail("--picture cover needs a track: the desktop program or --render");
    if (o.Link) return fail("--headless keeps its own clock: it cannot follow --link");
  } else {
    if (o.Frames != 0) return fail("--frames needs --headless");
    if (!o.Picture.empty() && !cover)
      return fail(
          "--picture FILE needs --headless or --render (the desktop program takes "
          "--picture cover)");
    if (!o.DumpDir.empty()) return fail("--dump needs --headless");
  }
  return parsed;
}

TParsedOptions ParseProgramOptions(int argc, char** argv) {
  std::vector<std::string> args;
  // A std::string must not be built from a null pointer, so a null argument becomes an empty word,
  // which the parser skips.
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return ParseProgramOptions(args);
}

std::vector<std::string> ProgramOptionNames() {
  std::vector<std::string> names;
  for (const TOptionRow& row : kOptions) names.emplace_back(row.Name);
  return names;
}

std::string ProgramHelpText() {
  std::string text =
      "Usage: flickerbox [OPTION]...\n"
      "       flickerbox /iq\n"
      "The audio-reactive picture glitch visualiser. Without options it runs as always.\n\n";
  for (const TOptionRow& row : kOptions) {
    std::string left = std::string("  ") + row.Name;
    if (row.Value) left += std::string(" ") + row.Value;
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    text += left + row.Help + "\n";
  }
  text += "  /iq                     show who made the program and exit\n";
  // What OSC (and any other remote) names beyond the preset's keys.
  std::string actions, shown;
  for (const TControlValue& value : ControlValues()) {
    if (value.Kind == TValueKind::Action) actions += std::string(" ") + value.Name;
    else if (!value.Settable) shown += std::string(" ") + value.Name;
  }
  text += "\nBy name over OSC (see --osc), beside the keys of presets:\n";
  text += "  actions:" + actions + "\n";
  text += "  read only:" + shown + "\n";
  text += "\nThe keys of a preset file (see --preset):\n";
  std::string line = " ";
  for (const TControlValue& value : ControlValues()) {
    if (!InPresets(value)) continue;
    const std::string word = std::string(" ") + value.Name;
    if (line.size() + word.size() > 78) {
      text += line + "\n";
      line = " ";
    }
    line += word;
  }
  return text + line + "\n";
}
