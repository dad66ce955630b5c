#pragma once
// A bevelled panel that holds other controls (the radio buttons of one group
// live in one panel). From the edge inwards it paints: a frame when
// BorderStyle is set, the outer bevel, BorderWidth pixels of its colour, the
// inner bevel, and the caption on one line at the top.
//
// Threads: GUI thread only.

#include <QWidget>

#include <cstdint>
#include <string>

#include "engine/win/win_element.h"

class TQVPanel : public TQVWin {
 public:
  explicit TQVPanel(QWidget* parent);

  std::string Caption;
  uint8_t InnerBevel = 0;    // 0 none, 1 lowered (dark top and left), 2 raised
  uint8_t OuterBevel = 0;    // as InnerBevel
  uint16_t BevelWidth = 1;   // pixels per bevel
  uint8_t BorderStyle = 0;   // 0 no frame, otherwise a one-pixel frame outside
  uint16_t BorderWidth = 0;  // pixels of panel colour between the bevels
  uint8_t Alignment = 0;     // caption: 0 left, 1 right, 2 centre
  TLink OnClick;             // empty value, on a left-button press

  void Init() override;

 protected:
  bool HandleMessage(QObject* watched, QEvent* event) override;

 private:
  class TPanelWidget;
  TPanelWidget* panel_;
};
