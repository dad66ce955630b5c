// The real program (the same scheme, entry and signal handling as
// flickerbox) with a hand on its controls, for scripts/soak: every
// FB_SOAK_SWITCH_MS milliseconds (default 5000) it clicks the next of
// "картинка", "видео", "камера" in the source selector, and every second
// time flips "frames from sound", so all six combinations of background
// source and frame trigger come round. Each switch is announced on stderr
// ("soak: switch N: SOURCE, frames from sound on|off", as the controls show
// it afterwards), so that the soak can tell when every combination has come
// round. Message boxes have nobody to answer them offscreen: their text goes
// to stderr and they are taken as OK. Ends like the program, on SIGINT or
// SIGTERM.
// FB_SOAK_LEAK="files threads" makes the driver itself (never the program)
// leak one descriptor and/or start one thread that never ends at every
// switch; "files@12,24" only at the switches listed. It shows that the soak
// catches a leak and lets a pool that fills and stops be.
// FB_DRIVER_TYPE="INTENSITY WIDTH" types those into the intensity box and
// the moving pictures' width box at the start (with FB_SOAK_SWITCH_MS very
// large, a program busy with one huge frame after another, as a person who
// typed a digit too many gets it).
// FB_SOAK_MALLOC_INFO=DIR writes the allocator's own account
// (malloc_info) to DIR/malloc-MINUTES.xml every ten minutes, to tell a
// leak from memory the allocator keeps for later.

#include <QAbstractButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

bool IsChecked(TQVWin* control) {
  auto* button = qobject_cast<QAbstractButton*>(control->Control());
  return button && button->isChecked();
}

// One kind of injected leak: at every switch, or only at the switches listed.
struct TLeak {
  bool Files = false;
  bool Threads = false;
  std::vector<int> At;  // empty: every switch

  bool Now(int step) const {
    if (At.empty()) return true;
    for (int s : At)
      if (s == step) return true;
    return false;
  }
};

std::vector<TLeak> ReadLeaks() {
  std::vector<TLeak> leaks;
  const char* text = std::getenv("FB_SOAK_LEAK");
  if (!text) return leaks;
  for (const QString& word : QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList parts = word.split(QLatin1Char('@'));
    TLeak leak;
    leak.Files = parts[0] == QLatin1String("files");
    leak.Threads = parts[0] == QLatin1String("threads");
    if (!leak.Files && !leak.Threads) {
      std::fprintf(stderr, "soak: unknown leak '%s' (files or threads)\n", qPrintable(word));
      std::exit(2);
    }
    if (parts.size() > 1)
      for (const QString& n : parts[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
        leak.At.push_back(n.toInt());
    leaks.push_back(leak);
  }
  return leaks;
}

void Leak(const std::vector<TLeak>& leaks, int step) {
  for (const TLeak& leak : leaks) {
    if (!leak.Now(step)) continue;
    if (leak.Files) ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (leak.Threads)
      std::thread([] {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
      }).detach();
  }
}

void DriveControls(TSchemeBase& root) {
  auto& s = static_cast<TControlWindowScheme&>(root);
  auto* selector = static_cast<TSourceSelectorScheme*>(s.SourceSelector->Current->Scheme);
  const char* every = std::getenv("FB_SOAK_SWITCH_MS");
  const int period = every && std::atoi(every) > 0 ? std::atoi(every) : 5000;
  auto* timer = new QTimer(s.ControlForm->Control());
  QObject::connect(timer, &QTimer::timeout, timer,
                   [&s, selector, leaks = ReadLeaks(), step = 0]() mutable {
                     TQVRadioButton* sources[] = {selector->PictureRadio, selector->VideoRadio,
                                                  selector->CameraRadio};
                     const char* names[] = {"picture", "video", "camera"};
                     Click(sources[step % 3]);
                     if (step % 2 == 1) Click(s.SoundFramesCheck);
                     ++step;
                     const char* shown = "none";
                     for (int i = 0; i < 3; ++i)
                       if (IsChecked(sources[i])) shown = names[i];
                     std::fprintf(stderr, "soak: switch %d: %s, frames from sound %s\n", step,
                                  shown, IsChecked(s.SoundFramesCheck) ? "on" : "off");
                     Leak(leaks, step);
                   });
  timer->start(period);
}

void WriteMallocInfo(QObject* parent) {
  const char* dir = std::getenv("FB_SOAK_MALLOC_INFO");
  if (!dir || !*dir) return;
  auto* timer = new QTimer(parent);
  QObject::connect(
      timer, &QTimer::timeout, timer, [folder = std::string(dir), minutes = 0]() mutable {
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
