// Shows the output window's two tag labels on black at the place where the
// tag slide leaves them, for a person to look at (under Xvfb with a
// screenshot). Quits after the number of seconds given as the first
// argument (default 5).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include "elements/imaging/g_label.h"
#include "engine/link.h"
#include "tests/elements/imaging/tag_label_style.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;

  QWidget window;
  window.setWindowTitle("Flickerbox");
  window.setGeometry(0, 0, 560, 160);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);

  TqvGLabel title(&window);
  tag_label::Apply(title, tag_label::kCyan);
  title.Left = 12;
  title.Top = 30;
  title.Init();
  TqvGLabel artist(&window);
  tag_label::Apply(artist, tag_label::kWhite);
  artist.Left = 12;
  artist.Top = 80;
  artist.Init();

  EnableDispatch();
  TData text = TextValue("  Night Drive (Remix)  ");
  title.SetText(text);
  text = TextValue("  Flickerbox Ensemble  ");
  artist.SetText(text);

  window.show();
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  const int rc = app.exec();
  DisableDispatch();
  return rc;
}
