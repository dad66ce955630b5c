#pragma once
// The program entry: the "/iq" box, or build the root scheme, start it, run
// the event loop, tear the scheme down.

#include <functional>
#include <memory>

#include "engine/container.h"

// Builds the root scheme. Its first form is the main form.
using TRootSchemeFactory = std::unique_ptr<TSchemeBase> (*)();

// Runs the whole program and answers the process exit code: 0 after the
// "/iq" box or after the main form's accepted close; 1 when there is no
// display to open windows on (one line on stderr says so) or the root scheme
// made no form. Uses the QApplication that exists already, if any (tests).
int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme);

// What the command line adds to a run; empty functions add nothing.
struct TProgramHooks {
  // Once the application exists, before the "/iq" box or the root scheme is
  // made (GUI thread): what the windows depend on. Answers 0 to go on, else
  // the exit code to end with (it has said why).
  std::function<int()> BeforeBuild;
  // After the main form started, before the event loop (GUI thread).
  std::function<void(TSchemeBase& root)> AfterStart;
  // Makes AfterStart run `step` after what it already does, so that what
  // every run takes at start is written once and each kind of run adds its
  // own steps behind it.
  void ThenAfterStart(std::function<void(TSchemeBase& root)> step);
  // Runs in place of the event loop and answers the exit code; the scheme
  // is torn down and the program-end steps run afterwards as usual.
  std::function<int(TSchemeBase& root)> InsteadOfLoop;
  // The "/iq" box whatever the first argument is (the command line found
  // the switch elsewhere).
  bool InfoBox = false;
};
int RunProgram(int argc, char** argv, TRootSchemeFactory buildRootScheme,
               const TProgramHooks& hooks);

// Routes ShowDebugMessage to a message box owned by OwnerWindow().
void InstallWindowDebugMessages();
