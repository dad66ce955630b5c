#pragma once
// The running program's schemes, reached the way a person at its controls
// reaches them: for the tests and benchmarks that make whole frames.

#include <QAbstractButton>
#include <QCoreApplication>
#include <QWidget>

#include "elements/controls/check_box.h"
#include "elements/controls/radio_button.h"
#include "elements/logic/timer.h"
#include "schemes/control_window_scheme.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/source_selector_scheme.h"

namespace program_controls {

inline void SetCheck(TQVCheckBox* box, bool on) {
  auto* button = static_cast<QAbstractButton*>(box->Control());
  if (button->isChecked() != on) button->click();
}

// "картинка": chosen before the start, the stored clip never plays.
inline void ChoosePicture(TControlWindowScheme& s) {
  auto* selector = static_cast<TSourceSelectorScheme*>(s.SourceSelector->Current->Scheme);
  static_cast<QAbstractButton*>(selector->PictureRadio->Control())->click();
}

// The frame timer stopped: the caller makes the frames.
inline void StopFrameTimer(TControlWindowScheme& s) {
  static_cast<TFrameTimerScheme*>(s.FrameTimer->Current->Scheme)->FrameTicker->SetEnable(0);
}

// The output window shown at width x height whatever the screen, with the
// events that brings handled.
inline TOutputWindowScheme* ShowOutputWindow(TControlWindowScheme& s, int width, int height) {
  auto* output = static_cast<TOutputWindowScheme*>(s.OutputWindow->Current->Scheme);
  QWidget* window = output->OutputForm->Control();
  window->showNormal();
  window->setGeometry(0, 0, width, height);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  return output;
}

}  // namespace program_controls
