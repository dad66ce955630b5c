#pragma once
// A check box that reports each click with its new state.
//
// Threads: the control lives on the GUI thread; Checked answers from a copy
// of the state kept by the GUI thread and may be pulled from any thread.

#include <QCheckBox>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

class TQVCheckBox : public TQVWin {
 public:
  explicit TQVCheckBox(QWidget* parent);

  TLink OnCheck;   // 1 or 0, the state after the click
  TLink OnChange;  // the same, right after OnCheck

  // Construction setters; they change the control directly and fire
  // nothing. The scheme's Checked argument is inverted: 0 checks the box,
  // anything else clears it.
  void SetCaption(const std::string& caption);
  void SetChecked(int32_t inverted);

  // Data output: 1 checked, 0 not.
  void Checked(TData& v);

  void Init() override;

 private:
  QCheckBox* box_;
  std::atomic<bool> checked_{false};
};
