// The real program (the same scheme, entry and signal handling as
// flickerbox) with a hand on its controls, for scripts/soak: every
// FB_SOAK_SWITCH_MS milliseconds (default 5000) it clicks the next of
// "картинка", "видео", "камера" in the source selector, and every second
// time flips "frames from sound", so all six combinations of background
// source and frame trigger come round. Message boxes have nobody to answer
// them offscreen: their text goes to stderr and they are taken as OK.
// Ends like the program, on SIGINT or SIGTERM.
// FB_DRIVER_TYPE="INTENSITY WIDTH" types those into the intensity box and
// the moving pictures' width box at the start (with FB_SOAK_SWITCH_MS very
// large, a program busy with one huge frame after another, as a person who
// typed a digit too many gets it).
// FB_SOAK_MALLOC_INFO=DIR writes the allocator's own account
// (malloc_info) to DIR/malloc-MINUTES.xml every ten minutes, to tell a
// leak from memory the allocator keeps for later.

#include <QTest>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <malloc.h>

#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "engine/win/main_form.h"
#include "engine/win/program.h"
#include "platform/desktop/dialogs.h"
#include "schemes/control_window_scheme.h"
#include "schemes/source_selector_scheme.h"

namespace {
void Click(TQVWin* control) {
  QWidget* w = control->Control();
  QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
}

void DriveControls(TSchemeBase& root) {
  auto& s = static_cast<TControlWindowScheme&>(root);
  auto* selector = static_cast<TSourceSelectorScheme*>(s.SourceSelector->Current->Scheme);
  const char* every = std::getenv("FB_SOAK_SWITCH_MS");
  const int period = every && std::atoi(every) > 0 ? std::atoi(every) : 5000;
  auto* timer = new QTimer(s.ControlForm->Control());
  QObject::connect(timer, &QTimer::timeout, timer, [&s, selector, step = 0]() mutable {
    TQVRadioButton* sources[] = {selector->PictureRadio, selector->VideoRadio,
                                 selector->CameraRadio};
    Click(sources[step % 3]);
    if (step % 2 == 1) Click(s.SoundFramesCheck);
    ++step;
  });
  timer->start(period);
}

void WriteMallocInfo(QObject* parent) {
  const char* dir = std::getenv("FB_SOAK_MALLOC_INFO");
  if (!dir || !*dir) return;
  auto* timer = new QTimer(parent);
  QObject::connect(timer, &QTimer::timeout, timer, [folder = std::string(dir), minutes = 0]() mutable {
    minutes += 10;
    const std::string path = folder + "/malloc-" + std::to_string(minutes) + ".xml";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
      malloc_info(0, f);
      std::fclose(f);
    }
  });
  timer->start(10 * 60 * 1000);
}

void TypeValues(TControlWindowScheme& s) {
  const char* values = std::getenv("FB_DRIVER_TYPE");
  if (!values || !*values) return;
  const QStringList parts = QString::fromUtf8(values).split(QLatin1Char(' '));
  TQVWin* boxes[] = {s.IntensityBox, s.PictureWidthBox};
  for (int i = 0; i < 2 && i < parts.size(); ++i) {
    QWidget* box = boxes[i]->Control();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, parts[i]);
  }
}

void StartSoak(TSchemeBase& root) {
  TypeValues(static_cast<TControlWindowScheme&>(root));
  DriveControls(root);
  WriteMallocInfo(static_cast<TControlWindowScheme&>(root).ControlForm->Control());
}
}  // namespace

int main(int argc, char** argv) {
  SetDialogResponder([](const TDialogRequest& request) {
    if (request.Kind == TDialogRequest::MessageBox)
      std::fprintf(stderr, "soak: box %s: %s\n", request.Caption.c_str(), request.Text.c_str());
    TDialogAnswer answer;
    answer.Button = kIdOk;
    return answer;
  });
  TProgramHooks hooks;
  hooks.AfterStart = &StartSoak;
  return RunProgram(argc, argv, &BuildControlWindowScheme, hooks);
}
