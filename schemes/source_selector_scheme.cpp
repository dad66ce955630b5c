#include "schemes/source_selector_scheme.h"

#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "schemes/control_values.h"

namespace {

TQVRadioButton* AddRadio(TSchemeBase* s, QWidget* panel, const char* caption, int32_t left,
                         int32_t width, bool selected) {
  TQVRadioButton* radio = s->Add<TQVRadioButton>(panel);
  radio->SetCaption(caption);
  radio->SetChecked(selected ? 0 : 1);  // the setter's argument is inverted
  radio->Left = left;
  radio->Top = 10;
  radio->Width = width;
  radio->Height = 20;
  radio->Color = 0xC0C0C0;
  radio->Ctl3D = 1;
  radio->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  radio->Init();
  return radio;
}

}  // namespace

TClassChildPanelEx_3B55A10::TClassChildPanelEx_3B55A10(TQVMultiElementEx* container,
                                                       QWidget* parentControl,
                                                       TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  SelectorPanel = Add<TQVPanel>(parentControl);
  SelectorPanel->Left = 575;
  SelectorPanel->Top = 345;
  SelectorPanel->Width = 231;
  SelectorPanel->Height = 37;
  SelectorPanel->Color = 0xFF00000F;  // the face colour of buttons
  SelectorPanel->Caption = "";
  SelectorPanel->BorderStyle = 0;
  SelectorPanel->BorderWidth = 1;
  SelectorPanel->InnerBevel = 2;
  SelectorPanel->OuterBevel = 0;
  SelectorPanel->BevelWidth = 1;
  SelectorPanel->Alignment = 0;
  SelectorPanel->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  SelectorPanel->Init();
  Window = SelectorPanel;
  QWidget* panel = SelectorPanel->Control();

  AddEdge(source_selector::kPoints);

  CameraRadio = AddRadio(this, panel, "Камера", 155, 65, false);
  VideoRadio = AddRadio(this, panel, "видео", 90, 55, true);
  PictureRadio = AddRadio(this, panel, "картинка", 10, 70, false);

  // --- Links
  Connect<&TQVEditMultiEx::Output>(PictureRadio->OnSelect, Edge, source_selector::kPictureClicked);
  Connect<&TQVEditMultiEx::Output>(CameraRadio->OnSelect, Edge, source_selector::kCameraClicked);
  Connect<&TQVEditMultiEx::Output>(VideoRadio->OnSelect, Edge, source_selector::kVideoClicked);
  Connect<&TQVRadioButton::Select>(Edge->Inputs[source_selector::kSelectVideo], VideoRadio);
  Connect<&TQVRadioButton::Checked>(Edge->DataOutputs[source_selector::kPictureChecked],
                                    PictureRadio);
  Connect<&TQVRadioButton::Checked>(Edge->DataOutputs[source_selector::kCameraChecked],
                                    CameraRadio);
  Connect<&TQVRadioButton::Checked>(Edge->DataOutputs[source_selector::kVideoChecked], VideoRadio);
  AttachEdge(container);

  // --- Finishing steps
  // Each choice says what it shows.
  SetControlValueHints(*this);
  SelectorPanel->SetUpHint(nullptr);
  CameraRadio->SetUpHint(nullptr);
  VideoRadio->SetUpHint(nullptr);
  PictureRadio->SetUpHint(nullptr);
}
