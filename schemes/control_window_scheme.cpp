#include "schemes/control_window_scheme.h"

#include "engine/win/main_form.h"

TClassMainForm_1FF8B90::TClassMainForm_1FF8B90() {
  // --- Elements
  ControlForm = Add<TQVMainForm>(nullptr);
  ControlForm->Left = 0;
  ControlForm->Top = 0;
  ControlForm->Width = 821;
  ControlForm->Height = 616;
  ControlForm->Color = 0xBFB793;
  ControlForm->AlphaBlend = 0;
  ControlForm->WindowState = 0;
  ControlForm->DragAnywhere = false;
  ControlForm->EdgeStyle = 1;
  ControlForm->Visible = true;
  ControlForm->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  ControlForm->SetCaption("Окно контроля и отладки");
  ControlForm->SetBorderStyle(1);
  ControlForm->SetIcon("ICON0");
  ControlForm->Init();
}

std::unique_ptr<TSchemeBase> BuildControlWindowScheme() {
  return std::make_unique<TClassMainForm_1FF8B90>();
}
