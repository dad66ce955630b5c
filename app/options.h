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
  enum class TAction { Run, Info, Help, ListDevices, ListScreens };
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

  // "" = the specified defaults; else a preset file loaded at start.
  std::string Preset;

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
