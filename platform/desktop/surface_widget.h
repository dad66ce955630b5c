#pragma once
// Giving widgets a retained surface (see surface.h for what a surface is and
// the by-handle calls that use it).
//
// Two ways, one mechanism:
// - TSurfaceWidget: a plain QWidget that has a surface from construction.
//   Use it as the window of a form, a picture box or anything elements draw
//   into.
// - AttachSurface(widget): gives any existing QWidget a surface. It installs
//   a small helper object as a child of the widget (so the widget owns it and
//   it dies with the widget) that filters the widget's events: resize and
//   show fit the surface to the client size, paint presents the surface.
//
// Contract
// - GUI thread only, for both.
// - Once attached, the widget shows its surface and nothing else: its own
//   paintEvent is no longer called (child widgets still paint over it), and
//   it is marked WA_OpaquePaintEvent since the surface covers it. To change
//   what it shows, draw into the surface (WithSurface), also on the GUI
//   thread; then the repaint is a plain update().
// - The widget is registered in the window registry; its handle is what the
//   by-handle calls take. Destroying the widget destroys the surface; later
//   calls with its handle are refused.
// - Background: until something is drawn into the surface, it shows the
//   widget's background colour (its palette's backgroundRole()) and follows
//   changes of it, as an erased window would. Afterwards only new area (when
//   the widget grows) is filled with the background colour; what was drawn
//   stays until drawn over.

#include <QWidget>

#include <cstdint>

// Gives `w` a surface of its current client size, filled with its background
// colour, and answers its window handle. Attaching twice keeps the first
// surface. A null widget answers 0.
int32_t AttachSurface(QWidget* w);

// True when `w` has a surface.
bool HasSurface(const QWidget* w);

class TSurfaceWidget : public QWidget {
 public:
  explicit TSurfaceWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  // This widget's window handle (never 0).
  int32_t Handle() const { return handle_; }

 private:
  int32_t handle_ = 0;
};
