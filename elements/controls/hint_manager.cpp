#include "elements/controls/hint_manager.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

namespace {

// Space a tip keeps between its frame and its text on top of Margin, so that
// a tip with Margin 0 still reads like a system tooltip.
constexpr int kPadX = 3;
constexpr int kPadY = 1;
// Below the mouse's hot spot, clear of the arrow cursor.
constexpr int kBelowCursor = 20;
// Balloons: corner radius and the height of the stem pointing at the mouse.
constexpr int kBalloonRadius = 6;
constexpr int kStem = 10;
// A tip wider than this is wrapped into lines: a control's whole sentence
// on one line ran off the screen's edge.
constexpr int kMaxTextWidth = 480;

// A plain top-level tip: no focus, never under the mouse, kept on top.
class TTipWindow : public QWidget {
 public:
  TTipWindow(QWidget* owner, bool balloon)
      : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
        balloon_(balloon) {
    // Without this a tip lying under the pointer would take the mouse from the control, and the
    // control's leave event would hide the tip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
  }

  void SetLook(const QFont& font, const QColor& text, const QColor& back, int margin) {
    setFont(font);
    text_color_ = text;
    back_color_ = back;
    margin_ = std::max(0, margin);
    Relayout();
  }
  void SetText(const QString& text) {
    text_ = text;
    Relayout();
  }
  const QString& Text() const { return text_; }

  // The top-left corner for a tip pointing at `mouse` (global coordinates),
  // kept on the screen.
  void PlaceAt(const QPoint& mouse) {
    QPoint at = mouse + QPoint(0, balloon_ ? kBelowCursor / 2 : kBelowCursor);
    // Null when the point is on no screen; the tip then stays at the plain offset, without the
    // corrections below.
    if (QScreen* screen = QGuiApplication::screenAt(mouse)) {
      const QRect area = screen->availableGeometry();
      // The inner max keeps the upper bound from falling below the lower one when the tip is wider
      // than the screen, which std::clamp does not allow.
      at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
      // Flips the tip above the mouse when it would run off the bottom. With bottom() at 1039 and
      // a plain tip 17 high, a mouse at y 1000 gives 1020 + 17 = 1037, which fits; at y 1010 the
      // sum is 1047, so the top goes to 1010 - 17 - 2 = 991.
      if (at.y() + height() > area.bottom() + 1) at.setY(mouse.y() - height() - 2);
      at.setY(std::max(at.y(), area.top()));
    }
    move(at);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect body = BodyRect();
    if (balloon_) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(text_color_);
      p.setBrush(back_color_);
      p.drawPath(Outline().translated(0.5, 0.5));
    } else {
      p.fillRect(rect(), back_color_);
      p.setPen(text_color_);
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(text_color_);
    p.drawText(
        body.adjusted(1 + kPadX + margin_, 1 + kPadY + margin_, -(1 + kPadX + margin_),
                      -(1 + kPadY + margin_)),
        Qt::AlignLeft | Qt::AlignVCenter | (wrapped_ ? Qt::TextWordWrap : Qt::TextSingleLine),
        text_);
  }

 private:
  QRect BodyRect() const { return balloon_ ? rect().adjusted(0, kStem, 0, 0) : rect(); }

  QPainterPath Outline() const {
    const QRectF body = QRectF(BodyRect()).adjusted(0, 0, -1, -1);
    QPainterPath path;
    path.addRoundedRect(body, kBalloonRadius, kBalloonRadius);
    QPainterPath stem;
    const qreal x = std::min<qreal>(body.left() + 12, body.right() - kBalloonRadius);
    stem.moveTo(x, body.top() + 1);
    stem.lineTo(x, body.top() - kStem);
    stem.lineTo(x + kStem, body.top() + 1);
    stem.closeSubpath();
    return path.united(stem);
  }

  void Relayout() {
    const QFontMetrics metrics(font());
    int textWidth = metrics.horizontalAdvance(text_);
    int textHeight = metrics.height();
    wrapped_ = textWidth > kMaxTextWidth;
    if (wrapped_) {
      const QRect lines = metrics.boundingRect(QRect(0, 0, kMaxTextWidth, 1 << 20),
                                               Qt::AlignLeft | Qt::TextWordWrap, text_);
      textWidth = lines.width();
      textHeight = lines.height();
    }
    const int w = textWidth + 2 * (1 + kPadX + margin_);
    const int h = textHeight + 2 * (1 + kPadY + margin_) + (balloon_ ? kStem : 0);
    resize(w, h);
    if (balloon_) setMask(QRegion(Outline().toFillPolygon().toPolygon()));
    update();
  }

  bool balloon_;
  bool wrapped_ = false;
  QString text_;
  QColor text_color_;
  QColor back_color_;
  int margin_ = 0;
};

}  // namespace

// One registered control: watches its events (the tip window "subclassing"
// the control) and runs the show and pop timers.
class TQVHintManager::TTool : public QObject {
 public:
  TTool(QWidget* control, const TQVHintManager& settings, const std::string& text)
      : control_(control),
        tracking_(settings.Tracking != 0),
        initial_delay_(std::max(0, settings.InitialDelay)),
        auto_pop_delay_(std::max(0, settings.AutoPopDelay)) {
    tip_ = new TTipWindow(control->window(), settings.Shape == 0);
    tip_->SetLook(FontFromRec(settings.Font), ToQColor(settings.Font.Color),
                  ToQColor(settings.BackColor), settings.Margin);
    tip_->SetText(UiText(text));
    tip_->hide();
    show_timer_.setSingleShot(true);
    pop_timer_.setSingleShot(true);
    QObject::connect(&show_timer_, &QTimer::timeout, this, [this] { Show(); });
    QObject::connect(&pop_timer_, &QTimer::timeout, this, [this] {
      Hide();
      popped_ = true;
    });
    control->installEventFilter(this);
  }

  ~TTool() override {
    // The control and the tip's owner may have died first; both QPointers then read null, and
    // deleting a null tip does nothing.
    if (control_) control_->removeEventFilter(this);
    delete tip_.data();
  }

  void SetText(const std::string& text) {
    if (tip_) tip_->SetText(UiText(text));
  }

  QWidget* Tip() const { return tip_.data(); }
  std::string Text() const { return tip_ ? FromQString(tip_->Text()) : std::string(); }

  void TrackTo(int x, int y) {
    if (!tracking_ || !control_) return;
    // Switching on uses the last point the event filter recorded. Any other point is stored even
    // while the tip is hidden, so the next Show starts from it.
    if (x == -1 && y == -1) {
      Show();
      return;
    }
    mouse_ = control_->mapToGlobal(QPoint(x, y));
    if (tip_ && tip_->isVisible()) tip_->PlaceAt(mouse_);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != control_) return false;
    switch (event->type()) {
      case QEvent::Enter:
        // Qt also sends enters when windows above the control come and go,
        // so only a leave ends a timed-out tip's absence.
        mouse_ = static_cast<QEnterEvent*>(event)->globalPosition().toPoint();
        if (tracking_) Show();
        else if (!popped_ && !(tip_ && tip_->isVisible())) Rest();
        break;
      case QEvent::MouseMove:
        mouse_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (tracking_) {
          if (tip_ && tip_->isVisible()) tip_->PlaceAt(mouse_);
        } else if (!popped_ && !(tip_ && tip_->isVisible())) {
          Rest();
        }
        break;
      case QEvent::Leave:
        Hide();
        popped_ = false;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Hide:
      case QEvent::EnabledChange: Hide(); break;
      default: break;
    }
    return false;
  }

 private:
  // The mouse moved or arrived: the tip waits for it to rest again.
  void Rest() { show_timer_.start(initial_delay_); }

  void Show() {
    show_timer_.stop();
    // The tip may have died with its window or the control been hidden while the timer ran. An
    // empty text shows nothing rather than an empty frame.
    if (!tip_ || !control_ || !control_->isVisible() || tip_->Text().isEmpty()) return;
    tip_->PlaceAt(mouse_);
    tip_->show();
    tip_->raise();
    if (!tracking_) pop_timer_.start(auto_pop_delay_);
  }

  void Hide() {
    show_timer_.stop();
    pop_timer_.stop();
    if (tip_) tip_->hide();
  }

  QPointer<QWidget> control_;
  QPointer<TTipWindow> tip_;
  QTimer show_timer_;
  QTimer pop_timer_;
  QPoint mouse_;
  bool tracking_;
  int initial_delay_;
  int auto_pop_delay_;
  bool popped_ = false;  // shown and timed out: back only after a leave
};

TQVHintManager::TQVHintManager() : Font(MakeFontRec("Tahoma", 8, 0, 0xFF000017, 1)) {}

TQVHintManager::~TQVHintManager() = default;

TQVHintManager& TQVHintManager::Instance() {
  // Never freed: window elements may unregister up to the very end.
  static TQVHintManager* instance = [] {
    auto* manager = new TQVHintManager;
    SetProcessHintManager(manager);
    return manager;
  }();
  return *instance;
}

void InstallProcessHintManager() {
  TQVHintManager& manager = TQVHintManager::Instance();
  // Instance installs the manager only while creating it. This check puts it back when none is
  // installed by now, and leaves another manager in place.
  if (!ProcessHintManager()) SetProcessHintManager(&manager);
}

void TQVHintManager::Register(TQVWin* element, const std::string& text) {
  if (!element) return;
  QWidget* control = element->Control();
  if (!control) return;
  auto it = tools_.find(element);
  if (it != tools_.end()) {
    it->second->SetText(text);
    // The existing record keeps the look and delays of its first registration; only Unregister
    // followed by Register picks up new settings.
    return;
  }
  tools_.emplace(element, std::make_unique<TTool>(control, *this, text));
}

void TQVHintManager::SetText(TQVWin* element, const std::string& text) {
  auto it = tools_.find(element);
  if (it != tools_.end()) it->second->SetText(text);
}

// Erasing destroys the TTool, which takes its filter off the control and deletes the tip. An
// unknown element is ignored.
void TQVHintManager::Unregister(TQVWin* element) { tools_.erase(element); }

void TQVHintManager::MouseMoved(TQVWin* element, int x, int y) {
  // Tested against the current setting, while TrackTo tests the copy taken at registration: a tip
  // follows these calls only when both are on.
  if (!Tracking) return;
  auto it = tools_.find(element);
  if (it != tools_.end()) it->second->TrackTo(x, y);
}

QWidget* TQVHintManager::TipWindow(const TQVWin* element) const {
  auto it = tools_.find(element);
  return it == tools_.end() ? nullptr : it->second->Tip();
}

std::string TQVHintManager::TipText(const TQVWin* element) const {
  auto it = tools_.find(element);
  return it == tools_.end() ? std::string() : it->second->Text();
}
