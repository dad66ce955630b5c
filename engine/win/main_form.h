#pragma once
// The form element: every top-level window of the program.
//
// The first form created is the main form: its accepted close ends the
// program. Forms created later are child forms: closing one only hides it,
// and it can be shown again.
//
// Life of a form: created hidden, configured (Init), shown by its start
// handler at program start (OnCreate first, then shown when Visible) or
// later through SetVisible. The main form's accepted close fires OnClose,
// turns dispatching off (nothing fires while the schemes are torn down) and
// ends the event loop.
//
// Focus: the program shows and hides its child forms by itself, so they
// come and go without taking the keyboard from the window the person is
// using; only the main form is activated when it is shown, and hiding a
// form gives the focus back only when that form had it. A click on an
// empty part of any form takes the focus out of its edit boxes.
//
// Threads: GUI thread only.

#include <QPointer>

#include <string>

#include "engine/win/win_element.h"

class TSurfaceWidget;

class TQVMainForm : public TQVWin {
 public:
  // `parent` is the outer form's window for forms made inside sub-schemes;
  // every form is a top-level window of its own all the same.
  explicit TQVMainForm(QWidget* parent);
  ~TQVMainForm() override;

  // --- Properties (set before Init)
  uint8_t WindowState = 0;  // applied at the first show: 1 minimised, 2 maximised
  uint8_t AlphaBlend = 0;
  bool DragAnywhere = false;
  std::string PositionKey;  // "name.ini\section" or a settings key; empty: not stored
  bool ClientSized = false;
  // Where Init puts the form: at Left and Top, centred on the primary
  // screen, or in a corner of the primary screen's work area, the window's
  // frame included (kept inside the area; a form larger than the area
  // goes to its top left corner).
  enum class TPlacement {
    None,
    CentreOnScreen,
    BottomRightOfScreen,
    BottomLeftOfScreen
  } Placement = TPlacement::None;

  void SetCaption(const std::string& caption);
  // 0..9 as the Windows border styles; values above 9 are ignored. Styles
  // 1 (single), 3 (dialog) and 4 (tool window) make a form of fixed size
  // from Init on: it cannot be resized or maximised by the user.
  void SetBorderStyle(int32_t style);
  // Keeps the form above the program's other windows (and the desktop's),
  // as a form that floats over a full-screen picture must be; the window
  // manager's stacking does it, on every desktop that follows the EWMH.
  void SetStayOnTop(bool on);
  // The stored icon of that resource name; an unknown name (or empty) takes
  // the application's icon.
  void SetIcon(const std::string& resourceName);

  // --- Points
  void SetVisible(TData& v) override;
  void SetAlphaBlend(TData& v);
  TLink OnCreate, OnClose, OnActivate, OnDeactivate;
  TLink CloseVeto;

  void Init() override;
  void CentreOnScreen();
  void PlaceInCorner(bool right);

  // The program's start: shows or hides the main form's window as Visible
  // says, turns dispatching on and runs the start handlers.
  void Start();
  // Asks the form to close. An ordinary request may be refused through
  // CloseVeto; a forced one (the program's own, or a termination signal)
  // may not.
  bool RequestClose(bool forced = false);

  bool IsMainForm() const { return is_main_form_; }
  // The main form, or null when there is none (yet or any more).
  static TQVMainForm* MainForm();
  // The window that owns message boxes: the active form, else the first one.
  static QWidget* OwnerForm();

 protected:
  bool HandleMessage(QObject* watched, QEvent* event) override;
  void DoShow() override;
  // DragAnywhere: the system move starts once the pointer has travelled the
  // drag distance with the left button held, not at the press. A move
  // started at the press hands the pointer to the window manager, and a
  // click or double click on the form (or on a child that leaves its mouse
  // events to it) would never arrive.
  void MouseDown(int32_t button, int x, int y) override;
  void MouseMove(int32_t buttons, int x, int y) override;
  void MouseUp(int32_t button, int x, int y) override;

 private:
  static void StartHandler(void* self);
  // Answers whether the close goes ahead.
  bool CloseProcedure(bool forced);
  void ApplyAlphaBlend(int32_t value);
  void LoadPosition();
  void SavePosition();
  // Where nothing acts on a maximise request (an X server without a window
  // manager), a maximised form takes the screen's available area itself and
  // gets its normal place back when it leaves that state, so that its size
  // is the screen's either way.
  void FollowWindowState();

  TSurfaceWidget* window_ = nullptr;
  bool is_main_form_ = false;
  int32_t border_style_ = -1;  // as last set; -1: Qt's default frame
  bool stay_on_top_ = false;
  bool first_show_done_ = false;
  bool forced_close_ = false;
  int32_t remembered_alpha_ = 0;
  bool drag_pending_ = false;  // a left press that may become a move
  QPoint drag_from_;
  bool own_maximise_ = false;  // FollowWindowState took the screen's area
  QRect normal_geometry_;      // the place to return to after it
  QPointer<QWidget> previous_active_;
  QPointer<QWidget> logical_parent_;
};
