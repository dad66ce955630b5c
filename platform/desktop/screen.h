#pragma once
// The primary screen's size and pixel density.
//
// Contract
// - Any thread. On the GUI thread the screen is asked each time and the
//   answer is remembered; other threads get the remembered answer, and only
//   when the GUI thread has never asked do they wait for it once (see
//   gui_thread.h). Without an application (or screen) the answers are
//   0 x 0 and 96 pixels per inch.
// - Pixels per inch are the logical ones (what text sizes are computed
//   with), rounded to whole pixels; the offscreen platform answers 96.

#include <cstdint>

struct TScreenSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The primary screen's full size in pixels (task bars included).
TScreenSize PrimaryScreenSize();

// The part of the primary screen the desktop leaves to windows (task bars
// and docks left out), in screen coordinates. GUI thread only; without an
// application or screen all 0.
struct TScreenArea {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
};
TScreenArea PrimaryScreenWorkArea();

// Logical pixels per inch of the primary screen, horizontally and vertically.
int32_t ScreenPixelsPerInchX();
int32_t ScreenPixelsPerInchY();
