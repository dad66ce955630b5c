/*
 * Wires a QCheckBox so that toggles refresh an atomic copy of its state, clicks fire the two
 * events, and Checked answers from the copy without touching the widget.
 */
#include "elements/controls/check_box.h"

#include <QApplication>

#include "elements/controls/hint_manager.h"
#include "engine/win/qt_convert.h"
#include "platform/desktop/ui_text.h"

TQVCheckBox::TQVCheckBox(QWidget* parent) : TQVWin(parent) {
  InstallProcessHintManager();
  box_ = new QCheckBox(QStringLiteral("CheckBox"), parent);
  // Qt emits toggled for setChecked as well and before clicked, so the copy follows the setters
  // and is already up to date when a receiver of OnCheck pulls Checked.
  QObject::connect(box_, &QCheckBox::toggled, [this](bool on) { checked_.store(on); });
  // Only the user's clicks report; the setters are silent.
  QObject::connect(box_, &QCheckBox::clicked, [this](bool on) {
    FireInteger(OnCheck, on ? 1 : 0);
    FireInteger(OnChange, on ? 1 : 0);
  });
  SetControl(box_);
}

void TQVCheckBox::SetCaption(const std::string& caption) { box_->setText(UiText(caption)); }

void TQVCheckBox::SetChecked(int32_t inverted) { box_->setChecked(inverted == 0); }

void TQVCheckBox::Checked(TData& v) { MakeInteger(v, checked_.load() ? 1 : 0); }

void TQVCheckBox::Init() {
  TQVWin::Init();
  KeepSystemMarkColours(box_);
}
