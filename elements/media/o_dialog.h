#pragma once
// TQVODialog: the open-file dialog (platform/desktop/dialogs.h). Title, start folder
// and filter are taken at the first Execute and kept for the element's life,
// as the one dialog object it stands for would keep them.
//
// Threads: any thread the dialog seam accepts; the dialog runs on the GUI
// thread and the caller waits for it.

#include <optional>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVODialog : public TElement {
 public:
  std::string StartDir;
  // "*.mp3", or description|pattern pairs.
  std::string Filter;
  std::string Title;
  // The initial file name.
  std::string FileName;

  TLink FileNamePin;
  // The chosen full path.
  TLink OnSelect;
  // Empty value.
  TLink OnCancel;

  // Reads the initial file name (pin, else FileName when non-empty, else the
  // incoming value), runs the dialog modally and passes the chosen path on
  // through OnSelect, or an empty value through OnCancel.
  void Execute(TData& v);

 private:
  struct Settings {
    std::string Title;
    std::string StartDir;
    std::string Filter;
  };
  std::optional<Settings> dialog_;
};
