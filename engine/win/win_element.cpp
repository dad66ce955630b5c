#include "engine/win/win_element.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <unordered_map>

#include "engine/win/qt_convert.h"
#include "platform/desktop/key_state.h"
#include "platform/desktop/ui_text.h"
#include "platform/desktop/window_registry.h"
#include "platform/pixels/system_colors.h"

namespace {
THintManager* gHintManager = nullptr;

// Widget -> element, GUI thread only. Lets key preview find the parent
// form's element and lets derived kinds find each other's elements.
std::unordered_map<const QWidget*, TQVWin*>& ElementMap() {
  static std::unordered_map<const QWidget*, TQVWin*> map;
  return map;
}

int32_t ButtonCode(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return mbLeft;
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbNone;
  }
}

// Qt::CursorShape for the standard Windows cursor ids.
bool CursorShapeFor(int32_t id, Qt::CursorShape& shape) {
  struct Entry {
    int32_t id;
    Qt::CursorShape shape;
  };
  static const Entry table[] = {
      {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
      {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
      {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
      {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
      {32650, Qt::BusyCursor},      {32651, Qt::WhatsThisCursor},
  };
  for (const Entry& e : table)
    if (e.id == id) {
      shape = e.shape;
      return true;
    }
  return false;
}

// The nearest ancestor window element whose key handler sees keys first.
TQVWin* PreviewingParent(const QWidget* control) {
  // The search starts at the parent, so a control never previews its own keys, and plain widgets
  // without an element are skipped on the way up.
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
    if (TQVWin* element = TQVWin::ElementOf(w)) return element;
  return nullptr;
}
}  // namespace

THintManager* ProcessHintManager() { return gHintManager; }
void SetProcessHintManager(THintManager* manager) { gHintManager = manager; }

// Filters the control's events into the element: Qt's counterpart of a hook
// in the control's message handling that runs first and then lets the
// control's own handling go on.
class TQVWin::EventHook : public QObject {
 public:
  // Being a child of the control, the hook is deleted by Qt together with it; the element never
  // deletes it.
  EventHook(TQVWin* owner, QWidget* control) : QObject(control), owner_(owner) {}
  void Detach() { owner_ = nullptr; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // After Detach the control can still receive events while it is hidden and deleted; they must
    // not reach an element that is being destroyed.
    if (!owner_) return false;
    // One hook watches two objects, the control and, once aligned, its parent, so the watched
    // object decides which handling applies.
    if (watched == owner_->Control()) return owner_->HandleMessage(watched, event);
    // The parent of an aligned control changed size: follow it.
    if (event->type() == QEvent::Resize && watched == owner_->Control()->parentWidget())
      owner_->ApplyAlign();
    return false;
  }

 private:
  TQVWin* owner_;
};

TQVWin::TQVWin(QWidget* parent) : parent_(parent) {
  if (parent) Color = ColorRefFromQColor(parent->palette().color(parent->backgroundRole()));
  else Color = 0xFF00000F;  // the button face, like a top-level window's default
}

TQVWin::~TQVWin() {
  if (hint_manager_) hint_manager_->Unregister(this);
  if (QWidget* control = control_.data()) {
    ElementMap().erase(control);
    // The connection is cut before the delete below, since its lambda would otherwise call back
    // into this half-destroyed element. Detaching the hook next keeps the Hide event from firing
    // links.
    QObject::disconnect(destroyed_connection_);
    if (hook_) hook_->Detach();
    if (!control_destroyed_) {
      control->hide();
      delete control;
    }
  }
}

TQVWin* TQVWin::ElementOf(const QWidget* widget) {
  auto it = ElementMap().find(widget);
  return it == ElementMap().end() ? nullptr : it->second;
}

void TQVWin::SetControl(QWidget* control) {
  control_ = control;
  if (!control) return;
  ElementMap()[control] = this;
  handle_.store(RegisterWindow(control), std::memory_order_relaxed);
  // The signal comes from QObject's destructor, when the widget part is already gone, so the
  // pointer serves only as a map key here.
  destroyed_connection_ = QObject::connect(control, &QObject::destroyed, [this, control] {
    ElementMap().erase(control);
    ControlDestroyed();
  });
  UpdateCachedSize();
}

void TQVWin::Init() {
  QWidget* w = Control();
  if (!w) return;
  ApplyColor();
  w->move(Left, Top);
  ProposeSize(Width, Height);

  if (Ctl3D == 0 || Ctl3D == 1) {
    const bool sunken = Ctl3D == 0;
    if (auto* frame = qobject_cast<QFrame*>(w))
      frame->setFrameStyle(sunken ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setFrame(sunken);
  }

  if (Transparent) {
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAutoFillBackground(false);
  }
  w->setEnabled(Enabled);
  Qt::CursorShape shape;
  if (Cursor != 0 && CursorShapeFor(Cursor, shape)) w->setCursor(shape);

  if (ParentFont) {
    if (QWidget* parent = ParentControl()) {
      w->setFont(parent->font());
      w->setPalette(parent->palette());
      ApplyColor();
    }
  } else {
    ApplyFont();
  }

  if (TabOrder > 0) w->setFocusPolicy(Qt::StrongFocus);

  if (!hook_) {
    hook_ = new EventHook(this, w);
    w->installEventFilter(hook_);
    w->setMouseTracking(true);
  }

  ApplyAlign();
  w->raise();
  w->hide();
  w->setVisible(Visible);

  if (Ctl3D == 0) {
    if (auto* frame = qobject_cast<QFrame*>(w)) {
      switch (EdgeStyle) {
        case 1: frame->setFrameStyle(QFrame::NoFrame); break;
        case 2: frame->setFrameStyle(QFrame::Panel | QFrame::Sunken); break;
        case 3: frame->setFrameStyle(QFrame::Panel | QFrame::Raised); break;
        case 4: frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken); break;
        default: break;
      }
    }
  }
  UpdateCachedSize();
}

void TQVWin::ApplyColor() {
  QWidget* w = Control();
  if (!w) return;
  QPalette palette = w->palette();
  // The widget names its own background role, as a button paints with a different one from a plain
  // widget; the other roles stay as they were.
  palette.setColor(w->backgroundRole(), ToQColor(Color));
  w->setPalette(palette);
  if (!Transparent) w->setAutoFillBackground(true);
  // A surface nothing has drawn into yet follows this colour by itself.
}

void TQVWin::ApplyFont() {
  QWidget* w = Control();
  if (!w) return;
  w->setFont(FontFromRec(Font));
  QPalette palette = w->palette();
  const QColor text = ToQColor(Font.Color);
  // Kinds of widget draw their captions with different roles, so all three get the font's colour.
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  w->setPalette(palette);
}

void TQVWin::ApplyAlign() {
  QWidget* w = Control();
  QWidget* parent = w ? w->parentWidget() : nullptr;
  if (!parent || Align == 0 || Align > 5) return;
  const QRect area = parent->contentsRect();
  switch (Align) {
    case 1: w->setGeometry(area.left(), area.top(), w->width(), area.height()); break;
    case 2: w->setGeometry(area.left(), area.top(), area.width(), w->height()); break;
    case 3:
      w->setGeometry(area.right() + 1 - w->width(), area.top(), w->width(), area.height());
      break;
    case 4:
      w->setGeometry(area.left(), area.bottom() + 1 - w->height(), area.width(), w->height());
      break;
    case 5: w->setGeometry(area); break;
  }
  // Keep following the parent's size.
  parent->removeEventFilter(hook_);
  parent->installEventFilter(hook_);
}

void TQVWin::ProposeSize(int32_t width, int32_t height) {
  QWidget* w = Control();
  if (!w) return;
  int32_t newWidth = width > 0 ? width : w->width();
  int32_t newHeight = height > 0 ? height : w->height();
  if (newHeight != w->height() && HeightAdjust.IsConnected()) {
    TData proposal = IntegerValue(newHeight - w->height());
    PullData(HeightAdjust, proposal);
    if (proposal.Kind == dtInteger) newHeight = w->height() + proposal.IntValue;
  }
  if (newWidth != w->width() && WidthAdjust.IsConnected()) {
    TData proposal = IntegerValue(newWidth - w->width());
    PullData(WidthAdjust, proposal);
    if (proposal.Kind == dtInteger) newWidth = w->width() + proposal.IntValue;
  }
  if (newWidth != w->width() || newHeight != w->height())
    w->resize(std::max(newWidth, 0), std::max(newHeight, 0));
  UpdateCachedSize();
}

void TQVWin::ResizeControl(int32_t width, int32_t height) { ProposeSize(width, height); }

void TQVWin::UpdateCachedSize() {
  if (QWidget* w = Control()) {
    actual_width_.store(w->width(), std::memory_order_relaxed);
    actual_height_.store(w->height(), std::memory_order_relaxed);
  }
}

void TQVWin::SetVisible(TData& v) {
  // The value is kept even when there is no control yet, and Init applies it later.
  Visible = IsTruthy(v);
  if (QWidget* w = Control()) w->setVisible(Visible);
}

void TQVWin::SetLeft(TData& v) {
  if (QWidget* w = Control()) w->move(ToInteger(v), w->y());
}

// The 0 tells ProposeSize to keep the other dimension, so a width of 0 cannot be set this way
// either.
void TQVWin::SetWidth(TData& v) { ProposeSize(ToInteger(v), 0); }
void TQVWin::SetHeight(TData& v) { ProposeSize(0, ToInteger(v)); }

void TQVWin::Handle(TData& v) { MakeInteger(v, WindowHandle()); }
void TQVWin::ActualWidth(TData& v) {
  MakeInteger(v, actual_width_.load(std::memory_order_relaxed));
}
void TQVWin::ActualHeight(TData& v) {
  MakeInteger(v, actual_height_.load(std::memory_order_relaxed));
}

void TQVWin::SetUpHint(THintManager* manager) {
  // A manager passed in is registered even with an empty Hint. Without one, the process-wide
  // manager is preferred, and Qt's own tooltip is the last resort.
  if (manager) {
    HookMouseEnterLeave();
    hint_manager_ = manager;
    manager->Register(this, Hint);
    return;
  }
  if (Hint.empty()) return;
  if (THintManager* process = ProcessHintManager()) {
    hint_manager_ = process;
    process->Register(this, Hint);
  } else if (QWidget* w = Control()) {
    w->setToolTip(UiText(Hint));
  }
}

// --- Keys ------------------------------------------------------------------

bool TQVWin::KeyDownWrapper(int32_t& key) { return KeyWrapper(key, true); }
bool TQVWin::KeyUpWrapper(int32_t& key) { return KeyWrapper(key, false); }

bool TQVWin::KeyWrapper(int32_t& key, bool down) {
  if (KeyPreview) {
    // The key travels by reference, so the parent's answer is read from it rather than from the
    // return value. A parent with KeyPreview set asks its own parent first, which makes the
    // outermost element the first to see the key.
    if (TQVWin* parent = PreviewingParent(Control())) {
      if (down) parent->KeyDownWrapper(key);
      else parent->KeyUpWrapper(key);
      if (key == 0) {
        // Recorded here as well, because the early return skips the assignment at the end and
        // KeyCharWrapper relies on this flag.
        if (down) last_key_down_zeroed_ = true;
        return true;
      }
    }
  }
  substitution_set_ = false;
  if (down) DoKeyDown(key);
  else DoKeyUp(key);
  // A substitution made during the handler wins over whatever the handler left in the key; 0 means
  // swallowed.
  if (substitution_set_) key = substitution_;
  if (down) last_key_down_zeroed_ = key == 0;
  return key == 0;
}

bool TQVWin::KeyCharWrapper(std::string& text) {
  if (KeyPreview)
    if (TQVWin* parent = PreviewingParent(Control()))
      if (parent->KeyCharWrapper(text)) return true;
  // A swallowed key press takes its character with it. Key releases do not change this flag.
  if (last_key_down_zeroed_) return true;
  substitution_set_ = false;
  DoKeyChar(text);
  if (substitution_set_ && substitution_ == 0) return true;
  return false;
}

void TQVWin::DoKeyDown(int32_t& key) {
  // Only a rewrite to integer 0 has an effect: a receiver that turns 65 into 66 changes nothing
  // here.
  TData v = IntegerValue(key);
  FireEvent(OnKeyDown, v);
  // A receiver that rewrites the key to the integer 0 swallows it.
  if (v.Kind == dtInteger && v.IntValue == 0) key = 0;
}

void TQVWin::DoKeyUp(int32_t& key) {
  TData v = IntegerValue(key);
  FireEvent(OnKeyUp, v);
  if (v.Kind == dtInteger && v.IntValue == 0) key = 0;
}

void TQVWin::DoKeyChar(std::string& text) {
  TData v = TextValue(text);
  FireEvent(OnKeyChar, v);
  // As for keys: a receiver that rewrites the character to the integer 0
  // swallows it.
  if (v.Kind == dtInteger && v.IntValue == 0) SubstituteKey(0);
}

// --- Mouse -----------------------------------------------------------------

void TQVWin::RecordMouse(Qt::MouseButtons buttons) {
  // The comparison is for exactly one button; with left and right held together, mbNone is
  // recorded.
  if (buttons == Qt::LeftButton) last_buttons_ = mbLeft;
  else if (buttons == Qt::RightButton) last_buttons_ = mbRight;
  else if (buttons == Qt::MiddleButton) last_buttons_ = mbMiddle;
  else last_buttons_ = mbNone;
}

void TQVWin::MouseDown(int32_t button, int, int) {
  FireInteger(OnMouseDown, button);
  // The link fires before the grab, so its receivers run without the capture. Any earlier grabber
  // is released first, and MouseUp gives the mouse back.
  if (MouseCapture) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (QWidget* w = Control()) w->grabMouse();
  }
}

void TQVWin::MouseMove(int32_t buttons, int x, int y) {
  if (hint_manager_) hint_manager_->MouseMoved(this, x, y);
  FireInteger(OnMouseMove, buttons);
}

void TQVWin::MouseEnter() {
  if (hint_manager_) hint_manager_->MouseMoved(this, -1, -1);
  FireEmpty(OnMouseEnter);
}

void TQVWin::MouseLeave() { FireEmpty(OnMouseLeave); }

void TQVWin::MouseUp(int32_t button, int, int) {
  FireInteger(OnMouseUp, button);
  if (MouseCapture)
    if (QWidget* w = Control()) w->releaseMouse();
}

void TQVWin::MouseWheel(int32_t delta) { FireInteger(OnMouseWheel, delta); }

void TQVWin::ControlDestroyed() {
  // Tells the destructor that the widget is already going, so it is not hidden or deleted again.
  control_destroyed_ = true;
  hook_ = nullptr;  // it was a child of the control
}

void TQVWin::DoResize() { FireEmpty(OnResize); }
void TQVWin::DoShow() { FireEmpty(OnShow); }
void TQVWin::DoHide() { FireEmpty(OnHide); }

bool TQVWin::HandleMessage(QObject* watched, QEvent* event) {
  QWidget* w = Control();
  if (!w || watched != w) return false;
  switch (event->type()) {
    case QEvent::Move: FireEmpty(OnMove); break;
    case QEvent::FocusIn: FireEmpty(OnSetFocus); break;
    case QEvent::FocusOut: FireEmpty(OnKillFocus); break;
    case QEvent::Resize:
      UpdateCachedSize();
      DoResize();
      break;
    case QEvent::Show: DoShow(); break;
    case QEvent::Hide: DoHide(); break;
    case QEvent::Enter:
      if (enter_leave_hooked_) MouseEnter();
      break;
    case QEvent::Leave:
      if (enter_leave_hooked_) MouseLeave();
      break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      if (resending_key_) return false;
      // Qt hands a key the focused control leaves unaccepted on to its
      // parents; the parent form has already seen it through key preview.
      if (QWidget* focus = w->window()->focusWidget();
          focus && focus != w && w->isAncestorOf(focus))
        return false;
      auto* ke = static_cast<QKeyEvent*>(event);
      int32_t key = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
      const int32_t original = key;
      const bool down = event->type() == QEvent::KeyPress;
      bool consumed = down ? KeyDownWrapper(key) : KeyUpWrapper(key);
      if (!consumed && down && !ke->text().isEmpty()) {
        std::string text = FromQString(ke->text());
        consumed = KeyCharWrapper(text);
      }
      if (!consumed && key != original && key != 0) {
        // A derived kind replaced the key: the control gets the new one,
        // straight, without running the wrappers for it again.
        QKeyEvent replacement(ke->type(), QtKeyFromVirtualKey(key), ke->modifiers());
        resending_key_ = true;
        QCoreApplication::sendEvent(w, &replacement);
        resending_key_ = false;
        return true;
      }
      return consumed;
    }
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(event);
      RecordMouse(me->buttons());
      MouseDown(ButtonCode(me->button()), me->position().x(), me->position().y());
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      RecordMouse(me->buttons());
      MouseUp(ButtonCode(me->button()), me->position().x(), me->position().y());
      break;
    }
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      RecordMouse(me->buttons());
      FireInteger(OnDblClick, ButtonCode(me->button()));
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      MouseMove(last_buttons_, me->position().x(), me->position().y());
      RecordMouse(me->buttons());
      break;
    }
    case QEvent::Wheel: {
      // A Windows wheel message carries the distance in its high word:
      // 120 per notch, which is Qt's angle delta.
      auto* we = static_cast<QWheelEvent*>(event);
      RecordMouse(we->buttons());
      MouseWheel(we->angleDelta().y());
      break;
    }
    default: break;
  }
  return false;
}
