#pragma once
// A static text: shows Caption on one line, "&" literally, and reports
// clicks. With HoverColor or HoverUnderline the text changes while the
// mouse is over it.
//
// Threads: GUI thread only.

#include <QLabel>

#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

class TQVLabel : public TQVWin {
 public:
  explicit TQVLabel(QWidget* parent);

  TLink OnClick;            // empty value, on a left-button press
  uint32_t HoverColor = 0;  // not 0: the text colour while the mouse is over
  uint8_t HoverUnderline = 0;
  std::string Caption;

  // Construction setters. Alignment: 0 left, 1 right, 2 centre.
  void SetAlignment(int32_t alignment);
  // The label takes the size of its text (at Init, after Width and Height).
  void SetAutoSize(bool autoSize);

  void Init() override;

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  bool HandleMessage(QObject* watched, QEvent* event) override;

 private:
  void SetTextColor(uint32_t color);
  void SetUnderline(bool on);

  QLabel* label_;
  bool auto_size_ = false;
};
