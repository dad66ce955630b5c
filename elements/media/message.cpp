/*
 * Turns three small option numbers into a platform style, shows the box and routes its answer to
 * the outputs.
 */
#include "elements/media/message.h"

#include <iterator>

#include "engine/text_utils.h"
#include "platform/desktop/dialogs.h"

int TQVMessage::Style() const {
  static constexpr int kButtonSets[] = {kMbOk,          kMbOkCancel,    kMbYesNo,
                                        kMbYesNoCancel, kMbRetryCancel, kMbAbortRetryIgnore};
  static constexpr int kIcons[] = {0, kMbIconError, kMbIconQuestion, kMbIconWarning,
                                   kMbIconInformation};
  static constexpr int kDefaults[] = {0, kMbDefaultButton2, kMbDefaultButton3};
  // Each option is range-checked before it indexes its table. Buttons 2, Icon 1 and DefaultButton
  // 1 give kMbYesNo + kMbIconError + kMbDefaultButton2.
  int style = Buttons < std::size(kButtonSets) ? kButtonSets[Buttons] : kMbOk;
  if (Icon < std::size(kIcons)) style += kIcons[Icon];
  if (DefaultButton < std::size(kDefaults)) style += kDefaults[DefaultButton];
  return style;
}

void TQVMessage::Show(TData& v) {
  const std::string text = ReadText(v, TextPin, Text);
  const std::string caption = ReadText(v, CaptionPin, Caption);
  const int answer = ShowMessageBox(OwnerWindow(), text, caption, Style());
  FireInteger(OnResult, answer);
  // Listed in the order of the button ids, since the answer minus kIdOk is the index: kIdOk picks
  // OnOK.
  const TLink* outputs[] = {&OnOK, &OnCancel, &OnAbort, &OnRetry, &OnIgnore, &OnYes, &OnNo};
  if (answer >= kIdOk && answer <= kIdNo) ForwardEmpty(v, *outputs[answer - kIdOk]);
}
