#pragma once
// A radio button. The radio buttons of one parent form a group: a click
// selects the clicked button and clears the others.
//
// Threads: the control lives on the GUI thread; Checked answers from a copy
// of the state kept by the GUI thread and may be pulled from any thread.

#include <QRadioButton>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

class TQVRadioButton : public TQVWin {
 public:
  explicit TQVRadioButton(QWidget* parent);

  TLink OnSelect;  // empty value, on every click (also on the selected one)

  // Construction setters, silent. The Checked argument is inverted as for
  // the check box: 0 selects the button, anything else clears it (which may
  // leave the group with none selected).
  void SetCaption(const std::string& caption);
  void SetChecked(int32_t inverted);

  // Selects this button (the others of the group clear) without firing
  // OnSelect: the program itself changed the choice, no person clicked.
  void Select(TData& v);

  // Data output: 1 selected, 0 not.
  void Checked(TData& v);

  void Init() override;

 private:
  QRadioButton* button_;
  std::atomic<bool> checked_{false};
};
