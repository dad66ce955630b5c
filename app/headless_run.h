#pragma once
// The headless replay: the root scheme offscreen, a still picture as the
// background, `frames` timer frames made back to back, the output window
// written as PNG pictures, then the program's own close.
//
// Same seed, same picture, same frame count: the same pixels. That holds
// because nothing but the frames runs: no timer event is delivered during
// the run (the frame timer, the track's delayed start, the tag slide and
// the clip's copies never fire), the picture replaces the clip before the
// first frame, and the generator is put at the seed just before it.

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/container.h"
#include "schemes/control_window_scheme.h"

struct THeadlessRun {
  int Frames = 1;
  uint32_t Seed = 0;
  // Bytes of a JPEG picture; empty = the stored picture.
  std::string PictureBytes;
  // "" = write nothing.
  std::string DumpDir;
  bool DumpLastOnly = false;
};

struct TProgramOptions;
// Checks the run's inputs (the picture, the folder written) and takes them
// into `run`: 0, or 2 with one line on stderr. Then the process is
// offscreen and silent.
int PrepareHeadless(const TProgramOptions& options, THeadlessRun& run);

// GUI thread, after the root scheme started. Answers the exit code: 0, or 1
// when a picture could not be written (one line on stderr says which).
int RunHeadlessFrames(TSchemeBase& root, const THeadlessRun& run);

// The output window's picture element, 0 when the root has none.
int32_t OutputWindowHandle(TSchemeBase& root);

class QWidget;
// The output window itself, null when the root has none.
QWidget* OutputWindowWidget(TSchemeBase& root);

// The file frame `number` (from 1) is written to.
std::string DumpFileName(const std::string& dir, int number);

// --- Shared by the runs that make frames offscreen (this one and the render)

// The root as the control window's scheme with its output window's
// handle; null, with a line on stderr, when it is not one.
TControlWindowScheme* OffscreenScheme(TSchemeBase& root, int32_t* outputHandle);

// Swallows every Qt timer event of the process while it lives.
class TTimerMute : public QObject {
 public:
  TTimerMute();
  ~TTimerMute() override;

 protected:
  bool eventFilter(QObject*, QEvent* event) override;
};

// Lets posted events, window-system events and calls handed to the GUI
// thread through (the timers stay muted).
void SettleEvents();

// Puts the JPEG picture `bytes` into the picture element (not yet into the
// picture box: that is what choosing the still picture does).
void SetStillPicture(TControlWindowScheme& scheme, const std::string& bytes);

// The mosaic learns the placement switch from a half-second poll, and the
// timers are muted in an offscreen run: polls once, as the running program
// has done long before its first frame, or every tile would stay in its
// own cell.
void LearnPlacementSwitch(TControlWindowScheme& scheme);

// Closes the program the way its control window's close does.
void CloseProgram();

// "SIGTERM", "SIGINT", "SIGHUP", else "a signal".
const char* SignalName(int signal);

// Offscreen, silent, and nobody to answer a box: a box's text goes to
// stderr, and a file dialog gets `fileAnswer`'s path ("" = cancelled; no
// function = always cancelled). Call before the application is made.
void GoOffscreen(std::function<std::string()> fileAnswer = {});
