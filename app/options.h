#pragma once
// The command line, read in one place. With no option the program is
// exactly the visualiser it always was; every option only adds to it.
//
// "/iq" as the first argument keeps its old meaning (the info box) and the
// rest of the line is then ignored, as it always was, but for --lang, which
// may also come before it. Qt's own options
// ("-platform offscreen", "-style ...") are left to QApplication.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TProgramOptions {
  enum class TAction { Run, Info, Help, ListDevices, ListScreens, Beats };
  TAction Action = TAction::Run;

  // "" = the system's default device.
  std::string CaptureDevice;
  std::string OutputDevice;

  // "" = no recording.
  std::string RecordFile;
  int RecordFps = 30;

  // Unset = the generator's own start state.
  std::optional<uint32_t> Seed;

  bool Headless = false;
  // Headless frames to make (> 0 when Headless).
  int Frames = 0;
  // "" = the stored picture.
  std::string Picture;
  // "" = write nothing; else the output window after every frame (or only
  // after the last one with DumpLastOnly).
  std::string DumpDir;
  bool DumpLastOnly = false;

  // "" = no render; else the track rendered into OutFile, offscreen, on a
  // clock of the render's own, and the program exits.
  std::string RenderTrack;
  std::string OutFile;
  int RenderWidth = 1920;
  int RenderHeight = 1080;
  int RenderFps = 30;
  // "" = no clip of the user's; a render's background clip.
  std::string Clip;

  // The screen the output window is maximised on (0 = primary); unset =
  // where the window system puts it.
  std::optional<int> Screen;

  // "ru" (the program's own texts) or "en"; "" = FLICKERBOX_LANG, else "ru".
  std::string Language;

  // --beats: the track whose tempo and beats are printed (Action Beats).
  std::string BeatsTrack;

  // "" = the specified defaults; else a preset file loaded at start.
  std::string Preset;

  // The desktop program's playlist: what each --play named (a track, a
  // folder, an .m3u list), then the plain file names of the line (as a
  // file manager passes them), in order. Empty = the stored track, as
  // always.
  std::vector<std::string> Play;
  std::vector<std::string> Files;
  // A MIDI input port "Flickerbox" (desktop runs only): on MidiApi ("alsa",
  // "jack"; "" = ALSA's sequencer where it is there, else JACK), connected
  // to MidiPort when given, driven by the map of MidiMap (a file of [midi]
  // lines) when given.
  bool Midi = false;
  std::string MidiApi;
  std::string MidiPort;
  std::string MidiMap;
  // OSC: the UDP address messages are taken on (--osc; "" = none; a port
  // alone means 127.0.0.1), and where events go (--osc-send; "" = none).
  std::string OscHost;
  uint16_t OscPort = 0;
  std::string OscSendHost;
  uint16_t OscSendPort = 0;
  // Unset = no remote page; else its port (0: a free one, said at start) on
  // RemoteAddress, and "" or the file whose first line is its token.
  std::optional<uint16_t> RemotePort;
  std::string RemoteAddress = "127.0.0.1";
  std::string RemoteTokenFile;
  // Join the Ableton Link session on the local network (the desktop run
  // only: a render and a headless run keep clocks of their own).
  bool Link = false;
};

struct TParsedOptions {
  TProgramOptions Options;
  // Empty when the line was understood; else one line saying what is wrong
  // (the program prints it and exits with status 2).
  std::string Error;
};

// argv[0] is the program; argv[1..argc-1] the arguments.
TParsedOptions ParseProgramOptions(const std::vector<std::string>& args);
TParsedOptions ParseProgramOptions(int argc, char** argv);

// The --help text: one line per option.
std::string ProgramHelpText();
// Every option the parser knows, as --help names it ("--seed").
std::vector<std::string> ProgramOptionNames();
