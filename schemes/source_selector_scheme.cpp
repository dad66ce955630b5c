#include "schemes/source_selector_scheme.h"

#include "schemes/control_parts.h"
#include "schemes/control_values.h"

TClassChildPanelEx_3B55A10::TClassChildPanelEx_3B55A10(TQVMultiElementEx* container,
                                                       QWidget* parentControl,
                                                       TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  SelectorPanel = AddGroupPanel(this, parentControl, 575, 345, 231, 37);
  Window = SelectorPanel;
  QWidget* panel = SelectorPanel->Control();

  AddEdge(source_selector::kPoints);

  CameraRadio = AddRadio(this, panel, "Камера", 155, 10, 65, false);
  VideoRadio = AddRadio(this, panel, "видео", 90, 10, 55, true);
  PictureRadio = AddRadio(this, panel, "картинка", 10, 10, 70, false);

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
