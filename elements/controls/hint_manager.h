#pragma once
// The tooltips of window elements: one tip window per registered control.
//
// A registered control gets a tip window of its own, owned by the control's
// top-level window. Without tracking, the tip shows once the mouse has
// rested over the control for InitialDelay ms, stays AutoPopDelay ms and
// does not come back until the mouse has left the control; a mouse press or
// leaving the control hides it at once. With Tracking, the tip is shown while
// the mouse is over the control and follows it.
//
// The settings are read when a control registers; changing them later
// affects only controls registered afterwards.
//
// A manager handed to TQVWin::SetUpHint must outlive the elements registered
// with it (they unregister when they are destroyed).
//
// Ownership and threads: the manager keeps one record per element; the tip
// window dies with the control's window or with Unregister, whichever comes
// first. GUI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/data.h"
#include "engine/win/win_element.h"

class TQVHintManager final : public THintManager {
 public:
  TQVHintManager();
  ~TQVHintManager() override;

  // The process-wide manager: created with the defaults on first use,
  // installed as the process hint manager then, and never freed.
  static TQVHintManager& Instance();

  // --- Settings (read at registration)
  uint8_t Shape = 1;                // 1 rectangular tips, 0 balloons
  uint32_t BackColor = 0xFF000018;  // the system's tooltip background
  int32_t InitialDelay = 500;       // ms the mouse rests before a tip shows
  int32_t AutoPopDelay = 5000;      // ms a tip stays
  int32_t Margin = 0;               // pixels around the tip text
  uint8_t Tracking = 0;             // 1: tips follow the mouse
  TFontRec Font;                    // its colour is the tip's text colour

  // Registering an element again replaces its text.
  void Register(TQVWin* element, const std::string& text) override;
  void SetText(TQVWin* element, const std::string& text);
  void Unregister(TQVWin* element) override;
  // Tracking only: (-1, -1) switches the tip on (the mouse entered);
  // otherwise the tip moves to that point of the control.
  void MouseMoved(TQVWin* element, int x, int y) override;

  // The tip window of a registered element (null when there is none), and
  // whether it is on screen: for inspecting the look.
  QWidget* TipWindow(const TQVWin* element) const;
  std::string TipText(const TQVWin* element) const;

 private:
  class TTool;
  std::unordered_map<const TQVWin*, std::unique_ptr<TTool>> tools_;
};

// Makes sure the process-wide manager exists and is installed. Every control
// kind calls this when it is created, so hints set up later find it.
void InstallProcessHintManager();
