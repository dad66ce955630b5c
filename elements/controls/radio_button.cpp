/*
 * Wraps a QRadioButton and mirrors its state in an atomic. The toggled signal updates checked_
 * however the state changes, be it a click, Select or a sibling taking over, while OnSelect hangs
 * on clicked, which setChecked does not emit.
 */
#include "elements/controls/radio_button.h"

#include <QApplication>

#include "elements/controls/hint_manager.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

TQVRadioButton::TQVRadioButton(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  button_ = new QRadioButton(QStringLiteral("RadioButton"), parent);
  button_->setAutoExclusive(true);  // grouped with its siblings
  QObject::connect(button_, &QRadioButton::toggled, [this](bool on) { checked_.store(on); });
  QObject::connect(button_, &QRadioButton::clicked, [this] { FireEmpty(OnSelect); });
  SetControl(button_);
}

void TQVRadioButton::SetCaption(const std::string& caption) { button_->setText(UiText(caption)); }

void TQVRadioButton::SetChecked(int32_t inverted) {
  if (inverted == 0) {
    button_->setChecked(true);
    return;
  }
  // Qt refuses to clear the selected button of an exclusive group; the
  // system's radio buttons allow it.
  button_->setAutoExclusive(false);
  // The siblings stay as they are, and toggled still brings checked_ to false.
  button_->setChecked(false);
  button_->setAutoExclusive(true);
}

void TQVRadioButton::Select(TData&) { button_->setChecked(true); }

void TQVRadioButton::Checked(TData& v) { MakeInteger(v, checked_.load() ? 1 : 0); }

void TQVRadioButton::Init() {
  TQVWin::Init();
  KeepSystemMarkColours(button_);
}
