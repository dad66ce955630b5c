#pragma once
// TQVMessage: a modal message box (platform/desktop/dialogs.h) that reports the
// pressed button twice: its id on OnResult, then an empty value passed on
// through the output of that button.
//
// Threads: any thread the dialog seam accepts; the box itself runs on the
// GUI thread and the caller waits for it.

#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVMessage : public TElement {
 public:
  std::string Text;
  std::string Caption;
  // 0 OK, 1 OK and Cancel, 2 Yes and No, 3 Yes, No and Cancel, 4 Retry and
  // Cancel, 5 Abort, Retry and Ignore; anything else OK. (Not the order of
  // the platform's style numbers.)
  uint8_t Buttons = 0;
  // 0 none, 1 error, 2 question, 3 warning, 4 information; anything else none.
  uint8_t Icon = 0;
  // 0 first, 1 second, 2 third; anything else the first.
  uint8_t DefaultButton = 0;

  TLink TextPin;
  TLink CaptionPin;
  // The pressed button's id (kIdOk ... kIdNo); 0 when no box could be shown.
  TLink OnResult;
  TLink OnOK, OnCancel, OnAbort, OnRetry, OnIgnore, OnYes, OnNo;

  // Reads Text, then Caption (pin, else the property when non-empty, else
  // the incoming value), shows the box owned by OwnerWindow(), fires
  // OnResult and passes an empty value on through the button's own output;
  // an answer that is no button passes nothing on.
  void Show(TData& v);

  // The platform style for the current Buttons, Icon and DefaultButton.
  int Style() const;
};
