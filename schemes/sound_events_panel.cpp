#include "schemes/sound_events_panel.h"

#include <QKeySequence>
#include <QShortcut>

#include "elements/controls/edit.h"
#include "elements/controls/label.h"
#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "schemes/control_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"

namespace {
constexpr uint32_t kLabelColor = 0xF0CAA6;  // as the window's other labels

TQVRadioButton* AddEventRadio(TClassMainForm_1FF8B90& s, QWidget* panel, const char* caption,
                              int32_t top, bool selected) {
  TQVRadioButton* radio = s.Add<TQVRadioButton>(panel);
  radio->SetCaption(caption);
  radio->SetChecked(selected ? 0 : 1);  // the setter's argument is inverted
  radio->Left = 8;
  radio->Top = top;
  radio->Width = 184;
  radio->Height = 20;
  radio->Color = 0xC0C0C0;
  radio->Ctl3D = 1;
  radio->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  radio->Init();
  return radio;
}

TQVLabel* AddTitle(TClassMainForm_1FF8B90& s, QWidget* form, const char* caption, int32_t left,
                   int32_t top, uint32_t color) {
  TQVLabel* label = s.Add<TQVLabel>(form);
  label->Left = left;
  label->Top = top;
  label->Width = 150;
  label->Height = 17;
  label->Caption = caption;
  label->Color = color;
  label->Ctl3D = 1;
  label->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  label->SetAlignment(0);
  label->SetAutoSize(true);
  label->Init();
  return label;
}
}  // namespace

void AddSoundEventsPanel(TClassMainForm_1FF8B90& s, QWidget* form) {
  // Below the picture box at its start size, where the window had room.
  s.SoundEventsTitle = AddTitle(s, form, "события кадров от звука", 20, 425, 0xFFFF);
  s.SoundEventsPanel = s.Add<TQVPanel>(form);
  TQVPanel* panel = s.SoundEventsPanel;
  panel->Left = 20;
  panel->Top = 445;
  panel->Width = 200;
  panel->Height = 128;
  panel->Color = 0xFF00000F;  // the face colour of buttons
  panel->Caption = "";
  panel->BorderStyle = 0;
  panel->BorderWidth = 1;
  panel->InnerBevel = 2;
  panel->OuterBevel = 0;
  panel->BevelWidth = 1;
  panel->Alignment = 0;
  panel->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  panel->Init();
  QWidget* inside = panel->Control();
  s.BurstEventsRadio = AddEventRadio(s, inside, "всплески", 6, true);
  s.BeatEventsRadio = AddEventRadio(s, inside, "каждая доля", 30, false);
  s.SecondBeatEventsRadio = AddEventRadio(s, inside, "каждая вторая доля", 54, false);
  s.HalfBeatEventsRadio = AddEventRadio(s, inside, "каждая полудоля", 78, false);
  s.OnsetEventsRadio = AddEventRadio(s, inside, "каждый удар", 102, false);

  // Beside the burst counter, left of its label.
  s.TempoLabel = AddTitle(s, form, "темп", 400, 15, kLabelColor);
  TQVEdit* box = s.Add<TQVEdit>(form);
  box->Left = 435;
  box->Top = 10;
  box->Width = 105;
  box->Height = 25;
  box->Text = "\xE2\x80\x94";  // an em dash: no tempo yet
  box->Color = 0;
  box->Ctl3D = 0;
  box->DataType = TQVEdit::TDataType::Text;
  box->Alignment = 2;  // centred
  box->ClearAfterEnter = 0;
  box->ReadOnly = 1;
  box->Password = 0;
  box->MaxLength = 0;
  box->Font = MakeFontRec("Impact", 12, 0, 0xFFFF, 204);
  box->Init();
  s.TempoBox = box;
}

void AddTapKeys(TClassMainForm_1FF8B90& s) {
  QWidget* window = s.ControlForm->Control();
  TQVMultiElementEx* source = s.BurstSource;
  // T, also where the keyboard writes Cyrillic (the same key is "Е").
  for (const QKeySequence& key :
       {QKeySequence(Qt::Key_T), QKeySequence(QChar(0x0415)), QKeySequence(Qt::SHIFT | Qt::Key_T),
        QKeySequence(Qt::SHIFT | QChar(0x0415).unicode())}) {
    const bool clear = key[0].keyboardModifiers() & Qt::ShiftModifier;
    auto* shortcut = new QShortcut(key, window);
    QObject::connect(shortcut, &QShortcut::activated, window, [source, clear] {
      TData v;
      source->Input(v, clear ? sound_burst_source::kClearTaps : sound_burst_source::kTap);
    });
  }
}
