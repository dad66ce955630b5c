#pragma once
// The message box and the open-file dialog, through one seam that tests can
// take over (SetDialogResponder) so that nothing waits for a person.
//
// Contract
// - Any thread. Without a responder the Qt dialogs run modally on the GUI
//   thread (a call from another thread waits for it); a responder runs on the
//   calling thread, outside any lock of this module.
// - Texts are UTF-8.
// - Failure: with no application, or once the main loop has ended, the
//   message box answers 0 (no button) and the file dialog "" (as cancelled).
// - Ending: after EndDialogs every open dialog is closed as if cancelled
//   and later ones answer so at once without showing, until ResumeDialogs.

#include <cstdint>
#include <functional>
#include <string>

// Message box styles: one button set, plus an icon, plus a default button.
constexpr int kMbOk = 0x0;
constexpr int kMbOkCancel = 0x1;
constexpr int kMbAbortRetryIgnore = 0x2;
constexpr int kMbYesNoCancel = 0x3;
constexpr int kMbYesNo = 0x4;
constexpr int kMbRetryCancel = 0x5;
constexpr int kMbIconError = 0x10;
constexpr int kMbIconQuestion = 0x20;
constexpr int kMbIconWarning = 0x30;
constexpr int kMbIconInformation = 0x40;
constexpr int kMbDefaultButton2 = 0x100;
constexpr int kMbDefaultButton3 = 0x200;

// The pressed button.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdAbort = 3;
constexpr int kIdRetry = 4;
constexpr int kIdIgnore = 5;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Shows a modal message box owned by window `ownerHandle` (0 or a stale
// handle: no owner) and answers the pressed button's id. `style` is the sum
// of a button set (low 4 bits; an unknown set shows OK), an icon (bits
// 4-7) and a default button (bits 8-11). Closing the box without a button
// answers Cancel when the set has one, OK for the OK set, otherwise the
// box cannot be closed that way.
int ShowMessageBox(int32_t ownerHandle, const std::string& text, const std::string& caption,
                   int style);

// Shows a modal open-file dialog and answers the chosen path, "" when
// cancelled. `filter` is a Windows filter: "*.mp3", or description|pattern
// pairs ("Tracks|*.mp3;*.wav|All|*.*"). `fileName` is the initial file name.
std::string ShowOpenFileDialog(const std::string& title, const std::string& startFolder,
                               const std::string& filter, const std::string& fileName = "",
                               int32_t ownerHandle = 0);

// Shows a modal save-file dialog and answers the chosen path, "" when
// cancelled. Arguments as for the open dialog; `defaultSuffix` ("ini", no
// dot; "" for none) is added by the dialog itself to a name typed without
// one, before it asks whether to replace an existing file, so its question
// is about the file that will be written.
std::string ShowSaveFileDialog(const std::string& title, const std::string& startFolder,
                               const std::string& filter, const std::string& fileName = "",
                               int32_t ownerHandle = 0, const std::string& defaultSuffix = "");

// What a responder is asked.
struct TDialogRequest {
  enum TKind { MessageBox, OpenFile, SaveFile } Kind = MessageBox;
  int32_t OwnerHandle = 0;
  // MessageBox
  std::string Text;
  std::string Caption;
  int Style = 0;
  // OpenFile and SaveFile
  std::string Title;
  std::string StartFolder;
  std::string Filter;
  std::string FileName;
  // SaveFile: what the dialog adds to a name without a suffix (no dot).
  std::string DefaultSuffix;
};

// The answer: Button for a message box, Path for the file dialog ("" =
// cancelled).
struct TDialogAnswer {
  int Button = 0;
  std::string Path;
};

using TDialogResponder = std::function<TDialogAnswer(const TDialogRequest&)>;

// Installs `responder` in place of the Qt dialogs (an empty function puts
// the Qt dialogs back) and answers the one it replaces.
TDialogResponder SetDialogResponder(TDialogResponder responder);

// The program is ending: closes every open message box and file dialog as
// if cancelled (their nested loops return) and answers later ones at once.
// GUI thread.
void EndDialogs();
// Dialogs show again (a new application in the same process). Any thread.
void ResumeDialogs();
