#pragma once
// A push button with word-wrapped text that fires a copy of Data on every
// click, so receivers that rewrite the value they get never change Data.
//
// Threads: GUI thread only.

#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

class TQVButton : public TQVWin {
 public:
  explicit TQVButton(QWidget* parent);
  ~TQVButton() override;

  TLink OnClick;
  TData Data;
  std::string Caption;
  uint8_t Default = 0;  // 1: Enter anywhere in the window presses the button

  void Init() override;

 private:
  class TDefaultKey;
  void Click();

  QPushButton* button_;
  QPointer<QObject> default_key_;  // a child of the button's window
};
