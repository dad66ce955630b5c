#pragma once
// Small makers for the control window's labels, radio buttons and the
// bevelled panels that group radio buttons, with the few properties every
// one of them shares, so each scheme's constructor stays one line a control.
//
// Threads: GUI thread, while a scheme is built.

#include <cstdint>

#include "elements/controls/label.h"
#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "engine/container.h"

// A label sized by its text, at `left`, `top` (the width and height are
// where it starts).
inline TQVLabel* AddLabel(TSchemeBase* s, QWidget* form, const char* caption, int32_t left,
                          int32_t top, int32_t width, int32_t height, uint32_t color) {
  TQVLabel* label = s->Add<TQVLabel>(form);
  label->Left = left;
  label->Top = top;
  label->Width = width;
  label->Height = height;
  label->Caption = caption;
  label->Color = color;
  label->Ctl3D = 1;
  label->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  label->SetAlignment(0);
  label->SetAutoSize(true);
  label->Init();
  return label;
}

// A bevelled panel in the face colour of buttons: the radio buttons made
// on it form a group of their own.
inline TQVPanel* AddGroupPanel(TSchemeBase* s, QWidget* parent, int32_t left, int32_t top,
                               int32_t width, int32_t height) {
  TQVPanel* panel = s->Add<TQVPanel>(parent);
  panel->Left = left;
  panel->Top = top;
  panel->Width = width;
  panel->Height = height;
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
  return panel;
}

// A radio button 20 high on a group panel.
inline TQVRadioButton* AddRadio(TSchemeBase* s, QWidget* panel, const char* caption, int32_t left,
                                int32_t top, int32_t width, bool selected) {
  TQVRadioButton* radio = s->Add<TQVRadioButton>(panel);
  radio->SetCaption(caption);
  radio->SetChecked(selected ? 0 : 1);  // the setter's argument is inverted
  radio->Left = left;
  radio->Top = top;
  radio->Width = width;
  radio->Height = 20;
  radio->Color = 0xC0C0C0;
  radio->Ctl3D = 1;
  radio->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  radio->Init();
  return radio;
}
