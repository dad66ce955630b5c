// Plays the stored clip letterboxed in a white 400 x 400 window, for a
// person to look at (under Xvfb with a screenshot). Quits after the number
// of seconds given as the first argument (default 5).

#include <QApplication>
#include <QPalette>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "elements/media/direct_show_player.h"
#include "engine/link.h"
#include "platform/desktop/surface_widget.h"
#include "platform/process/resource_store.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;

  const char* tmp = std::getenv("TMPDIR");
  std::string clip = std::string(tmp && *tmp ? tmp : "/tmp") + "/fbclipXXXXXX";
  const int fd = mkstemp(clip.data());
  const auto bytes = ReadStoredResource("STREAM1");
  if (fd < 0 || !bytes || write(fd, bytes->data(), bytes->size()) != ssize_t(bytes->size())) {
    std::fprintf(stderr, "cannot write the stored clip to a temporary file\n");
    if (fd >= 0) std::remove(clip.c_str());
    return 1;
  }
  close(fd);

  TSurfaceWidget window;
  window.setWindowTitle("видео буфер");
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::white);
  window.setPalette(palette);
  window.setGeometry(0, 0, 400, 400);
  window.show();

  EnableDispatch();
  TQVDirectShowPlayer player;
  player.FileName = clip;
  TData v = IntegerValue(window.Handle());
  player.Play(v);
  player.FitWindow(v);

  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  const int rc = app.exec();
  player.StopThreads();
  DisableDispatch();
  std::remove(clip.c_str());
  return rc;
}
