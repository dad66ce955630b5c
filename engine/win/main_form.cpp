#include "engine/win/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/text_utils.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/surface_widget.h"
#include "platform/desktop/ui_text.h"
#include "platform/desktop/window_manager.h"
#include "platform/process/resource_store.h"

namespace {

// Room for a window manager's frame around a titled form: borders on the
// sides, a title bar and a border at the bottom (openbox, xfwm, KWin and
// Mutter draw them within these).
constexpr int32_t kFrameAllowanceX = 8;
constexpr int32_t kFrameAllowanceY = 48;
// Every live form in creation order (GUI thread only).
std::vector<TQVMainForm*>& Forms() {
  static std::vector<TQVMainForm*> forms;
  return forms;
}
TQVMainForm* gMainForm = nullptr;

QIcon StoredIcon(const std::string& name) {
  if (name.empty()) return {};
  const auto bytes = ReadStoredResource(name);
  if (!bytes) return {};
  QPixmap pixmap;
  if (!pixmap.loadFromData(bytes->data(), static_cast<uint>(bytes->size()))) return {};
  return QIcon(pixmap);
}

Qt::WindowFlags BorderFlags(int32_t style) {
  const Qt::WindowFlags custom = Qt::Window | Qt::CustomizeWindowHint;
  switch (style) {
    case 0: return Qt::Window | Qt::FramelessWindowHint;
    // The close box is asked for too: some window managers (openbox) draw
    // it whatever the hints say, and a close ends the program cleanly, so
    // every desktop shows the same caption bar.
    case 1:
      return custom | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
             Qt::WindowCloseButtonHint;
    case 2:
      return Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    case 3: return custom | Qt::WindowTitleHint;
    case 4:
    case 5: return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    case 6:
    case 8: return Qt::Dialog | Qt::CustomizeWindowHint;
    case 7: return Qt::Tool | Qt::CustomizeWindowHint;
    case 9: return custom;
    default: return Qt::Window;
  }
}

// The border styles whose frame cannot be sized (single, dialog, tool
// window): the form keeps the size it was made with, and the window manager,
// told so through equal smallest and largest sizes, offers no maximise box.
bool FixedSize(int32_t style) { return style == 1 || style == 3 || style == 4; }

// The position store a key names, its group already open: the ini file in
// the program's folder for "name.ini\section", else the user's settings
// under "Software/<key>". Null for an empty key.
std::unique_ptr<QSettings> OpenPositionStore(const std::string& key, bool& ini) {
  if (key.empty()) return nullptr;
  const size_t at = key.find(".ini\\");
  ini = at != std::string::npos;
  std::unique_ptr<QSettings> store;
  if (ini) {
    store = std::make_unique<QSettings>(ToQString(ProgramDirectory() + key.substr(0, at + 4)),
                                        QSettings::IniFormat);
    store->beginGroup(ToQString(key.substr(at + 5)));
  } else {
    store = std::make_unique<QSettings>();
    store->beginGroup(ToQString("Software/" + key));
  }
  return store;
}
}  // namespace

TQVMainForm* TQVMainForm::MainForm() { return gMainForm; }

QWidget* TQVMainForm::OwnerForm() {
  if (QWidget* active = QApplication::activeWindow())
    if (ElementOf(active)) return active;
  for (TQVMainForm* form : Forms())
    if (form->Control()) return form->Control();
  return nullptr;
}

TQVMainForm::TQVMainForm(QWidget* parent) : TQVWin(parent), logical_parent_(parent) {
  if (!gMainForm) {
    gMainForm = this;
    is_main_form_ = true;
  }
  // Every form is a top-level window of its own, owned by nobody, like the
  // forms of an application window: an owned window would be kept above its
  // owner by the window manager.
  window_ = new TSurfaceWidget(nullptr, Qt::Window);
  window_->setWindowTitle(QStringLiteral("Form"));
  // The program shows its other windows by itself (the output window at the
  // start, the video buffer with the clip): the keys stay where the person
  // works, in the main form, so they come up without taking the focus.
  if (!is_main_form_) window_->setAttribute(Qt::WA_ShowWithoutActivating);
  // A click on an empty part of a form (its background, a panel, a label)
  // takes the keyboard focus out of the edit box that had it: a key held
  // for the program (the '1' that toggles the opacity) types nothing there.
  window_->setFocusPolicy(Qt::ClickFocus);
  window_->hide();
  SetControl(window_);
  Forms().push_back(this);
  RegisterStartHandler(&TQVMainForm::StartHandler, this);
}

TQVMainForm::~TQVMainForm() {
  UnregisterStartHandlers(this);
  std::erase(Forms(), this);
  if (gMainForm == this) gMainForm = nullptr;
}

void TQVMainForm::SetCaption(const std::string& caption) {
  if (QWidget* w = Control()) w->setWindowTitle(UiText(caption));
}

void TQVMainForm::SetBorderStyle(int32_t style) {
  if (style < 0 || style > 9) return;
  border_style_ = style;
  QWidget* w = Control();
  if (!w) return;
  Qt::WindowFlags flags = BorderFlags(style);
  if (stay_on_top_) flags |= Qt::WindowStaysOnTopHint;
  w->setWindowFlags(flags);
}

void TQVMainForm::SetStayOnTop(bool on) {
  stay_on_top_ = on;
  if (QWidget* w = Control()) w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

void TQVMainForm::SetIcon(const std::string& resourceName) {
  QIcon icon = StoredIcon(resourceName);
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (is_main_form_ && !icon.isNull()) QApplication::setWindowIcon(icon);
  if (QWidget* w = Control()) w->setWindowIcon(icon);
}

void TQVMainForm::Init() {
  const bool visible = Visible;
  Visible = false;  // the start handler shows the form
  TQVWin::Init();
  Visible = visible;
  ApplyAlphaBlend(AlphaBlend);
  // A widget's size is its client size; ResizeControl keeps a dimension <= 0.
  if (ClientSized) ResizeControl(Width, Height);
  if (Placement == TPlacement::CentreOnScreen) CentreOnScreen();
  if (Placement == TPlacement::BottomRightOfScreen) PlaceInCorner(true);
  if (Placement == TPlacement::BottomLeftOfScreen) PlaceInCorner(false);
  if (QWidget* w = Control(); w && FixedSize(border_style_)) w->setFixedSize(w->size());
}

void TQVMainForm::CentreOnScreen() {
  QWidget* w = Control();
  if (!w) return;
  const TScreenSize screen = PrimaryScreenSize();
  w->move((screen.Width - w->width()) / 2, (screen.Height - w->height()) / 2);
}

void TQVMainForm::PlaceInCorner(bool right) {
  QWidget* w = Control();
  if (!w) return;
  const TScreenArea area = PrimaryScreenWorkArea();
  // The window manager's frame is not known before the window is shown;
  // room is kept for a title bar and borders as desktops draw them, so
  // that the whole frame stays inside the area.
  const bool framed = border_style_ != 0;
  const int32_t frameWidth = framed ? kFrameAllowanceX : 0;
  const int32_t frameHeight = framed ? kFrameAllowanceY : 0;
  const int32_t x = right ? area.Left + area.Width - w->width() - frameWidth : area.Left;
  const int32_t y = area.Top + area.Height - w->height() - frameHeight;
  w->move(std::max(area.Left, x), std::max(area.Top, y));
}

void TQVMainForm::StartHandler(void* self) {
  auto* form = static_cast<TQVMainForm*>(self);
  FireEmpty(form->OnCreate);
  if (form->Visible)
    if (QWidget* w = form->Control()) w->show();
}

void TQVMainForm::Start() {
  EnableDispatch();
  RunStartHandlers();
}

void TQVMainForm::SetVisible(TData& v) {
  Visible = IsTruthy(v);
  QWidget* w = Control();
  if (!w) return;
  if (Visible) {
    QWidget* active = QApplication::activeWindow();
    previous_active_ = active != w ? active : nullptr;
    w->show();
    w->raise();
    if (is_main_form_) w->activateWindow();
  } else {
    // The focus goes back only from a window that had it: hiding one the
    // person never used must not take the keys from the one they use.
    const bool hadFocus = QApplication::activeWindow() == w;
    w->hide();
    if (hadFocus && previous_active_) previous_active_->activateWindow();
    previous_active_ = nullptr;
  }
}

void TQVMainForm::SetAlphaBlend(TData& v) { ApplyAlphaBlend(ToInteger(v)); }

void TQVMainForm::ApplyAlphaBlend(int32_t value) {
  if (value == remembered_alpha_) return;
  remembered_alpha_ = value;
  const int opacity = value & 0xFF;
  if (QWidget* w = Control()) w->setWindowOpacity(opacity / 255.0);
}

void TQVMainForm::DoShow() {
  if (!first_show_done_) {
    if (QWidget* w = Control()) {
      if (WindowState == 2) w->setWindowState(w->windowState() | Qt::WindowMaximized);
      else if (WindowState == 1) w->setWindowState(w->windowState() | Qt::WindowMinimized);
    }
    LoadPosition();
    first_show_done_ = true;
  }
  TQVWin::DoShow();
}

void TQVMainForm::FollowWindowState() {
  QWidget* w = Control();
  if (!w) return;
  const Qt::WindowStates state = w->windowState();
  if (state & (Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  if (state & Qt::WindowMaximized) {
    if (own_maximise_ || WindowManagerMaximises()) return;
    QScreen* screen = w->screen();
    if (!screen) return;
    own_maximise_ = true;
    normal_geometry_ = w->geometry();
    w->setGeometry(screen->availableGeometry());
    // A widget's own geometry change drops its maximised state; without it
    // the next restore would change nothing. Setting it again comes back
    // here and stops at own_maximise_.
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
  } else if (own_maximise_) {
    own_maximise_ = false;
    w->setGeometry(normal_geometry_);
  }
}

void TQVMainForm::MouseDown(int32_t button, int x, int y) {
  drag_pending_ = DragAnywhere && button == mbLeft;
  drag_from_ = QPoint(x, y);
  TQVWin::MouseDown(button, x, y);
}

void TQVMainForm::MouseMove(int32_t buttons, int x, int y) {
  if (drag_pending_ && buttons == mbLeft &&
      (QPoint(x, y) - drag_from_).manhattanLength() >= QApplication::startDragDistance()) {
    drag_pending_ = false;
    if (QWidget* w = Control())
      if (QWindow* handle = w->windowHandle()) handle->startSystemMove();
  }
  TQVWin::MouseMove(buttons, x, y);
}

void TQVMainForm::MouseUp(int32_t button, int x, int y) {
  drag_pending_ = false;
  TQVWin::MouseUp(button, x, y);
}

bool TQVMainForm::RequestClose(bool forced) {
  QWidget* w = Control();
  if (!w) return false;
  forced_close_ = forced;
  // A hidden window gets no close event from close(); run the procedure
  // directly then.
  const bool accepted = w->isVisible() ? w->close() : CloseProcedure(forced);
  forced_close_ = false;
  return accepted;
}

bool TQVMainForm::HandleMessage(QObject* watched, QEvent* event) {
  if (watched == Control()) {
    switch (event->type()) {
      case QEvent::WindowActivate: FireEmpty(OnActivate); break;
      case QEvent::WindowDeactivate: FireEmpty(OnDeactivate); break;
      case QEvent::WindowStateChange: FollowWindowState(); break;
      case QEvent::Close: {
        auto* close = static_cast<QCloseEvent*>(event);
        if (CloseProcedure(forced_close_)) {
          close->accept();
          return false;
        }
        close->ignore();
        return true;
      }
      default: break;
    }
  }
  return TQVWin::HandleMessage(watched, event);
}

bool TQVMainForm::CloseProcedure(bool forced) {
  if (!forced && PullInteger(CloseVeto) != 0) return false;

  // Forced closes of the forms this one owns; the main form owns them all.
  for (TQVMainForm* form : std::vector<TQVMainForm*>(Forms()))
    if (form != this && (is_main_form_ || form->logical_parent_ == Control()))
      form->RequestClose(true);

  if (previous_active_ && QApplication::activeWindow() == Control())
    previous_active_->activateWindow();
  previous_active_ = nullptr;

  SavePosition();
  if (is_main_form_) {
    FireEmpty(OnClose);
    DisableDispatch();
    QCoreApplication::quit();
    return true;
  }
  // A child form only hides; it keeps its state and can be shown again.
  if (QWidget* w = Control()) w->hide();
  Visible = false;
  return false;
}

void TQVMainForm::LoadPosition() {
  QWidget* w = Control();
  bool ini = false;
  std::unique_ptr<QSettings> store = OpenPositionStore(PositionKey, ini);
  if (!store || !w) return;
  // The client area's place is stored: the frame's size is not known before
  // the first show, so a frame position would not come back where it was.
  QRect bounds = w->geometry();
  if (ini) {
    // Each value is applied right after it is read, the current one as default.
    bounds.moveLeft(store->value("Left", bounds.x()).toInt());
    w->setGeometry(bounds);
    bounds.moveTop(store->value("Top", bounds.y()).toInt());
    w->setGeometry(bounds);
    bounds.setWidth(store->value("Width", bounds.width()).toInt());
    w->setGeometry(bounds);
    bounds.setHeight(store->value("Height", bounds.height()).toInt());
    w->setGeometry(bounds);
    return;
  }
  if (store->contains("Left")) bounds.moveLeft(store->value("Left").toInt());
  if (store->contains("Top")) bounds.moveTop(store->value("Top").toInt());
  if (store->contains("Height")) bounds.setHeight(store->value("Height").toInt());
  if (store->contains("Width")) bounds.setWidth(store->value("Width").toInt());
  w->setGeometry(bounds);
}

void TQVMainForm::SavePosition() {
  QWidget* w = Control();
  bool ini = false;
  std::unique_ptr<QSettings> store = OpenPositionStore(PositionKey, ini);
  if (!store || !w) return;
  const QRect bounds = w->geometry();
  // The ini store keeps decimal texts in this order; the settings store
  // keeps numbers in the order Left, Top, Height, Width.
  if (ini) {
    store->setValue("Left", QString::number(bounds.x()));
    store->setValue("Top", QString::number(bounds.y()));
    store->setValue("Width", QString::number(bounds.width()));
    store->setValue("Height", QString::number(bounds.height()));
  } else {
    store->setValue("Left", bounds.x());
    store->setValue("Top", bounds.y());
    store->setValue("Height", bounds.height());
    store->setValue("Width", bounds.width());
  }
}
