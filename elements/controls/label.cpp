/*
 * Builds a one-line text on a QLabel, sizes it to its text on request and changes its look while
 * the mouse is over it. Init hooks enter and leave only when a hover setting is on, so HoverColor
 * and HoverUnderline need their values before it. MouseEnter then applies them and MouseLeave
 * takes them off again, while presses reach OnClick through HandleMessage.
 */
#include "elements/controls/label.h"

#include <QEvent>
#include <QMouseEvent>

#include "elements/controls/hint_manager.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

TQVLabel::TQVLabel(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  label_ = new QLabel(parent);
  label_->setTextFormat(Qt::PlainText);  // "&" shows as it is
  label_->setWordWrap(false);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label_->setMargin(0);
  label_->setIndent(0);
  SetControl(label_);
}

void TQVLabel::SetAlignment(int32_t alignment) {
  Qt::Alignment horizontal = Qt::AlignLeft;
  if (alignment == 1) horizontal = Qt::AlignRight;
  else if (alignment == 2) horizontal = Qt::AlignHCenter;
  label_->setAlignment(horizontal | Qt::AlignTop);
}

void TQVLabel::SetAutoSize(bool autoSize) { auto_size_ = autoSize; }

void TQVLabel::Init() {
  TQVWin::Init();
  label_->setText(UiText(Caption));
  if (HoverColor != 0 || HoverUnderline) HookMouseEnterLeave();
  if (auto_size_) {
    // The hint is computed from the label's current text, so setText has to come first.
    const QSize text = label_->sizeHint();
    ResizeControl(text.width(), text.height());
  }
}

void TQVLabel::SetTextColor(uint32_t color) {
  QPalette palette = label_->palette();
  palette.setColor(QPalette::WindowText, ToQColor(color));
  label_->setPalette(palette);
}

void TQVLabel::SetUnderline(bool on) {
  QFont font = label_->font();
  font.setUnderline(on);
  label_->setFont(font);
}

void TQVLabel::MouseEnter() {
  TQVWin::MouseEnter();
  if (HoverColor != 0) SetTextColor(HoverColor);
  if (HoverUnderline) SetUnderline(true);
}

void TQVLabel::MouseLeave() {
  TQVWin::MouseLeave();
  if (HoverColor != 0) SetTextColor(Font.Color);
  if (HoverUnderline) SetUnderline(false);
}

bool TQVLabel::HandleMessage(QObject* watched, QEvent* event) {
  // The base class sees the event first and its answer is what the caller gets; OnClick fires even
  // when the base consumed the press.
  const bool consumed = TQVWin::HandleMessage(watched, event);
  // A static control that notifies reports the click as the button goes down.
  if (watched == Control() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    FireEmpty(OnClick);
  return consumed;
}
