#pragma once
// The base of every element kind that owns a window control: forms, labels,
// buttons, edit boxes, check boxes, radio buttons, panels, picture boxes and
// the graphic label.
//
// Rules for window elements
// - The derived kind creates its Qt widget in its constructor and hands it
//   over with SetControl(); the scheme then stores the properties and calls
//   Init(), which configures the widget from them and hooks the element into
//   the widget's events. The element owns the widget unless the widget was
//   destroyed first (for instance with its parent): then it is not freed
//   twice.
// - Widget events become output points: keys (with the parent form seeing
//   each key first when KeyPreview is set), mouse, wheel, double click,
//   focus, resize, show, hide and move.
// - The element's own size changes (Init, SetWidth, SetHeight) pull
//   WidthAdjust and HeightAdjust with the proposed change; an integer answer
//   replaces it.
// - Threads: everything runs on the GUI thread, except the data outputs
//   Handle, ActualWidth and ActualHeight, which answer from values kept up to
//   date by the GUI thread and so may be pulled from any thread.

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVWin;

// Something that shows tooltips for registered window elements. The
// process-wide one is installed by the control elements; until then a
// registered hint becomes the widget's plain Qt tooltip.
class THintManager {
 public:
  virtual ~THintManager() = default;
  virtual void Register(TQVWin* element, const std::string& text) = 0;
  virtual void Unregister(TQVWin* element) = 0;
  // The mouse moved over a registered element (client coordinates).
  virtual void MouseMoved(TQVWin* element, int x, int y) = 0;
};
THintManager* ProcessHintManager();
void SetProcessHintManager(THintManager* manager);

// Mouse buttons as the outputs report them.
enum TMouseButtonCode : int32_t { mbNone = -1, mbLeft = 0, mbRight = 1, mbMiddle = 2 };

class TQVWin : public TElement {
 public:
  // Remembers the parent control and takes its background colour; the other
  // properties start at their defaults.
  explicit TQVWin(QWidget* parent);
  ~TQVWin() override;

  // --- Properties, stored by the scheme before Init
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;   // 0 keeps the control's own width
  int32_t Height = 0;  // 0 keeps the control's own height
  uint8_t Align = 0;   // 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 fill
  int32_t TabOrder = 0;
  uint32_t Color = 0;
  uint8_t Ctl3D = 2;  // 0 sunken edge, 1 plain, 2 unchanged
  TFontRec Font;
  bool ParentFont = false;
  bool Transparent = false;
  bool Visible = true;
  bool Enabled = true;
  int32_t Cursor = 0;  // a Windows system cursor id (32512 arrow, ...), 0 none
  bool MouseCapture = false;
  bool ExtraStyle = false;  // a Windows style bit with no meaning here
  bool KeyPreview = true;
  uint8_t EdgeStyle = 0;
  std::string Hint;

  // --- Input points
  virtual void SetVisible(TData& v);
  void SetLeft(TData& v);
  void SetWidth(TData& v);
  void SetHeight(TData& v);

  // --- Data outputs (any thread)
  void Handle(TData& v);
  void ActualWidth(TData& v);
  void ActualHeight(TData& v);

  // --- Outputs and pins
  TLink OnKeyDown, OnKeyUp, OnKeyChar;
  TLink OnMouseDown, OnMouseUp, OnDblClick, OnMouseMove, OnMouseWheel;
  TLink OnMouseEnter, OnMouseLeave;
  TLink OnSetFocus, OnKillFocus, OnResize, OnShow, OnHide, OnMove;
  TLink WidthAdjust, HeightAdjust;

  // Configures the control from the properties and hooks its events.
  virtual void Init();
  // Finishing step of the scheme: with a manager, enter and leave go to it
  // and the element registers with it; without one, a non-empty Hint
  // registers with the process-wide manager.
  void SetUpHint(THintManager* manager);

  QWidget* Control() const { return control_.data(); }
  QWidget* ParentControl() const { return parent_.data(); }
  // The control's window handle (0 before SetControl).
  int32_t WindowHandle() const { return handle_.load(std::memory_order_relaxed); }

  // Resizes the control the way the program does, through the adjust pins.
  // A dimension <= 0 is kept.
  void ResizeControl(int32_t width, int32_t height);

  // Runs the key wrappers for a key event; answers whether the key was
  // zeroed (consumed). Used by the event hook and by forms for key preview.
  bool KeyDownWrapper(int32_t& key);
  bool KeyUpWrapper(int32_t& key);

  // The element that owns `widget`, or null (GUI thread).
  static TQVWin* ElementOf(const QWidget* widget);

 protected:
  // --- Virtual operations; derived kinds replace what they need
  virtual void DoKeyDown(int32_t& key);
  virtual void DoKeyUp(int32_t& key);
  virtual void DoKeyChar(std::string& text);
  virtual void MouseDown(int32_t button, int x, int y);
  virtual void MouseMove(int32_t buttons, int x, int y);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseUp(int32_t button, int x, int y);
  virtual void MouseWheel(int32_t delta);
  // Every event of the control passes here first; answer true to consume it.
  virtual bool HandleMessage(QObject* watched, QEvent* event);
  virtual void ControlDestroyed();
  virtual void DoResize();
  virtual void DoShow();
  virtual void DoHide();

  // Takes ownership of the control and registers its window handle.
  void SetControl(QWidget* control);
  // Applies a size change proposed for the control through the adjust pins.
  void ProposeSize(int32_t width, int32_t height);

  // Derived kinds set this in DoKeyDown / DoKeyChar to replace the key:
  // 0 swallows it.
  bool HasKeySubstitution() const { return substitution_set_; }
  void SubstituteKey(int32_t key) {
    substitution_ = key;
    substitution_set_ = true;
  }

  // Makes MouseEnter and MouseLeave the control's enter and leave handlers.
  // Without this (or a hint manager given to SetUpHint) the pointer crossing
  // the control reaches neither them nor OnMouseEnter / OnMouseLeave.
  void HookMouseEnterLeave() { enter_leave_hooked_ = true; }

  // Applies Color to the widget's background (system colours resolved).
  void ApplyColor();
  void ApplyFont();
  // The last recorded mouse buttons, as OnMouseMove reports them.
  int32_t LastButtons() const { return last_buttons_; }

 private:
  class EventHook;
  friend class EventHook;

  bool KeyWrapper(int32_t& key, bool down);
  bool KeyCharWrapper(std::string& text);
  void RecordMouse(Qt::MouseButtons buttons);
  void ApplyAlign();
  void UpdateCachedSize();

  QPointer<QWidget> parent_;
  QPointer<QWidget> control_;
  EventHook* hook_ = nullptr;  // a child of the control
  QMetaObject::Connection destroyed_connection_;
  THintManager* hint_manager_ = nullptr;
  bool control_destroyed_ = false;
  bool enter_leave_hooked_ = false;
  int32_t substitution_ = 0;
  bool substitution_set_ = false;
  bool last_key_down_zeroed_ = false;
  bool resending_key_ = false;
  int32_t last_buttons_ = mbNone;
  std::atomic<int32_t> handle_{0};
  std::atomic<int32_t> actual_width_{0};
  std::atomic<int32_t> actual_height_{0};
};
