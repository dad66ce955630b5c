#include "elements/controls/button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "elements/controls/hint_manager.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

namespace {

// A push button whose text wraps onto more lines when one is too short.
class TWrappingButton : public QPushButton {
 public:
  explicit TWrappingButton(QWidget* parent) : QPushButton(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown())
      area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                     style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    style()->drawItemText(&painter, area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                          palette(), isEnabled(), text, QPalette::ButtonText);
  }
};

}  // namespace

// Presses the default button when Enter reaches its window unhandled (an
// edit box that takes Enter for itself keeps it).
class TQVButton::TDefaultKey : public QObject {
 public:
  TDefaultKey(QWidget* window, QPushButton* button) : QObject(window), button_(button) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !button_) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (!button_->isVisible() || !button_->isEnabled()) return false;
    button_->click();
    return true;
  }

 private:
  QPointer<QPushButton> button_;
};

TQVButton::TQVButton(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  button_ = new TWrappingButton(parent);
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, [this] { Click(); });
  SetControl(button_);
}

TQVButton::~TQVButton() { delete default_key_.data(); }

void TQVButton::Click() { FireCopy(OnClick, Data); }

void TQVButton::Init() {
  button_->setText(UiText(Caption));
  if (Default) {
    button_->setDefault(true);
    if (!default_key_) {
      default_key_ = new TDefaultKey(button_->window(), button_);
      button_->window()->installEventFilter(default_key_);
    }
  }
  TQVWin::Init();
  // A push button keeps the system's face whatever its Color says; only the
  // text takes the font's colour.
  const QPalette system = QApplication::palette(button_);
  QPalette palette = button_->palette();
  palette.setColor(QPalette::Button, system.color(QPalette::Button));
  palette.setColor(QPalette::Window, system.color(QPalette::Window));
  button_->setPalette(palette);
  button_->setAutoFillBackground(false);
}
