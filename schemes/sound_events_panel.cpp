#include "schemes/sound_events_panel.h"

#include <QKeySequence>
#include <QShortcut>

#include "elements/controls/edit.h"
#include "engine/container.h"
#include "engine/win/main_form.h"
#include "schemes/control_parts.h"
#include "schemes/control_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"

namespace {
constexpr uint32_t kLabelColor = 0xF0CAA6;  // as the window's other labels
}  // namespace

void AddSoundEventsPanel(TClassMainForm_1FF8B90& s, QWidget* form) {
  // Below the picture box at its start size, where the window had room.
  s.SoundEventsTitle = AddLabel(&s, form, "события кадров от звука", 20, 425, 150, 17, 0xFFFF);
  s.SoundEventsPanel = AddGroupPanel(&s, form, 20, 445, 200, 128);
  QWidget* inside = s.SoundEventsPanel->Control();
  s.BurstEventsRadio = AddRadio(&s, inside, "всплески", 8, 6, 184, true);
  s.BeatEventsRadio = AddRadio(&s, inside, "каждая доля", 8, 30, 184, false);
  s.SecondBeatEventsRadio = AddRadio(&s, inside, "каждая вторая доля", 8, 54, 184, false);
  s.HalfBeatEventsRadio = AddRadio(&s, inside, "каждая полудоля", 8, 78, 184, false);
  s.OnsetEventsRadio = AddRadio(&s, inside, "каждый удар", 8, 102, 184, false);

  // Beside the burst counter, left of its label.
  s.TempoLabel = AddLabel(&s, form, "темп", 398, 15, 34, 17, kLabelColor);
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
