#include "elements/media/o_dialog.h"

#include "engine/text_utils.h"
#include "platform/desktop/dialogs.h"

void TQVODialog::Execute(TData& v) {
  if (!dialog_) dialog_ = Settings{Title, StartDir, Filter};
  const std::string initial = ReadText(v, FileNamePin, FileName);
  const std::string path = ShowOpenFileDialog(dialog_->Title, dialog_->StartDir, dialog_->Filter,
                                              initial, OwnerWindow());
  if (path.empty()) ForwardEmpty(v, OnCancel);
  else ForwardText(v, OnSelect, path);
}
