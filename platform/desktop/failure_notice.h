#pragma once
// A failure the person at the windows has to learn of: a preset that could
// not be saved or loaded, a clip, picture or track that cannot be used. It
// is always one line on stderr ("flickerbox: " + line); once the program
// shows its windows to a person (ShowFailuresInWindows), a message box says
// it too, for whoever started the program from a menu and sees no stderr.
//
// The box's caption and headline are the program's own Russian texts,
// translated through UiText like every text of the windows; the line below
// the headline is the stderr line itself (the file and the system's reason).
//
// Contract
// - Any thread. The box is queued to the GUI thread and shown from its
//   event loop (through the dialog seam, dialogs.h), never inside the call:
//   the chain of element calls that met the failure ends first, and a
//   media thread never waits for a person.
// - Without ShowFailuresInWindows(true) (headless runs, renders, tests that
//   do not ask for it) only the line is written.

#include <cstdint>
#include <string>

// Whether failures also show a message box. Any thread.
void ShowFailuresInWindows(bool on);
bool FailuresShowInWindows();

// Says a failure: `line` on stderr, and the box (caption `caption`, text
// `headline` then `line`) owned by window `ownerHandle` (0: none).
void TellFailure(const std::string& caption, const std::string& headline, const std::string& line,
                 int32_t ownerHandle = 0);
