#include "schemes/video_buffer_window_scheme.h"

#include "elements/imaging/img_bmp.h"
#include "elements/imaging/img_copy.h"
#include "elements/imaging/resize.h"
#include "elements/logic/hub.h"
#include "elements/logic/switch.h"
#include "elements/logic/timer.h"
#include "engine/win/main_form.h"

TClassChildFormEx_3B55F90::TClassChildFormEx_3B55F90(TQVMultiElementEx* container,
                                                     QWidget* parentControl,
                                                     TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  BufferForm = Add<TQVMainForm>(parentControl);
  BufferForm->SetCaption("видео буфер");
  BufferForm->SetBorderStyle(0);
  BufferForm->Left = 0;
  BufferForm->Top = 0;
  BufferForm->Width = 400;
  BufferForm->Height = 400;
  BufferForm->Color = 0xFFFFFF;
  BufferForm->Visible = false;
  BufferForm->DragAnywhere = true;
  BufferForm->KeyPreview = true;
  BufferForm->Ctl3D = 1;
  BufferForm->AlphaBlend = 0;
  BufferForm->WindowState = 0;
  BufferForm->ClientSized = false;
  BufferForm->PositionKey = "";
  // Bottom left, below the tag labels and beside the control window.
  BufferForm->Placement = TQVMainForm::TPlacement::BottomLeftOfScreen;
  BufferForm->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  BufferForm->SetIcon("");  // the program's icon
  BufferForm->Init();
  Window = BufferForm;

  AddEdge(video_buffer_window::kPoints);

  FrameCopy = Add<TQVImg_Copy>();
  FrameCopy->X = 0;
  FrameCopy->Y = 0;
  FrameCopy->Width = 0;
  FrameCopy->Height = 0;

  FrameDraw = Add<TQVImg_Bmp>();
  FrameDraw->SetDrawSource(1);  // a window, by handle
  FrameDraw->X = 0;
  FrameDraw->Y = 0;
  FrameDraw->Transparent = false;
  FrameDraw->TransparentColor = 0;
  FrameDraw->Smooth = false;

  FrameResize = Add<TQVResize>();
  FrameResize->Width = 0;
  FrameResize->Height = 0;
  FrameResize->SetSmooth(false);

  CopyTimer = Add<TQVTimer>();
  CopyTimer->SetIntervalProperty(10);
  CopyTimer->SetEnable(0);
  CopyTimer->SetAutoStop(0);  // runs until stopped
  CopyTimer->QueueTicks = false;

  ShowHub = Add<TQVHub>();
  ShowHub->InCount = 1;
  ShowHub->SetOutCount(2);

  VisibleSwitch = Add<TQVSwitch>();
  VisibleSwitch->DataOn = IntegerValue(1);
  VisibleSwitch->DataOff = IntegerValue(0);
  VisibleSwitch->SetDefault(1);  // starts off

  HideHub = Add<TQVHub>();
  HideHub->InCount = 1;
  HideHub->SetOutCount(2);

  // --- Links
  // 1. Start
  Connect<&TQVHub::Send>(Edge->Inputs[video_buffer_window::kShow], ShowHub);
  Connect<&TQVSwitch::TurnOn>(ShowHub->OnOut[0], VisibleSwitch);
  Connect<&TQVTimer::Start>(ShowHub->OnOut[1], CopyTimer);
  Connect<&TQVMainForm::SetVisible>(VisibleSwitch->OnChange, BufferForm);
  // 2. Stop
  Connect<&TQVHub::Send>(Edge->Inputs[video_buffer_window::kHide], HideHub);
  Connect<&TQVTimer::Stop>(HideHub->OnOut[0], CopyTimer);
  Connect<&TQVSwitch::TurnOff>(HideHub->OnOut[1], VisibleSwitch);
  // 3. Opacity
  Connect<&TQVMainForm::SetAlphaBlend>(Edge->Inputs[video_buffer_window::kAlpha], BufferForm);
  // 4. Window handle
  Connect<&TQVWin::Handle>(Edge->DataOutputs[video_buffer_window::kHandle], BufferForm);
  // 5. Copying: the clip's own rectangle, whatever its shape
  Connect<&TQVImg_Copy::CopyWindow>(CopyTimer->OnTimer, FrameCopy);
  Connect<&TQVWin::Handle>(FrameCopy->SourcePin, BufferForm);
  Connect<&TQVEditMultiEx::Pin>(FrameCopy->XPin, Edge, video_buffer_window::kClipLeft);
  Connect<&TQVEditMultiEx::Pin>(FrameCopy->YPin, Edge, video_buffer_window::kClipTop);
  Connect<&TQVEditMultiEx::Pin>(FrameCopy->WidthPin, Edge, video_buffer_window::kClipWidth);
  Connect<&TQVEditMultiEx::Pin>(FrameCopy->HeightPin, Edge, video_buffer_window::kClipHeight);
  Connect<&TQVResize::Resize>(FrameCopy->OnResult, FrameResize);
  Connect<&TQVEditMultiEx::Pin>(FrameResize->WidthPin, Edge, video_buffer_window::kTargetWidth);
  Connect<&TQVEditMultiEx::Pin>(FrameResize->HeightPin, Edge, video_buffer_window::kTargetHeight);
  Connect<&TQVImg_Bmp::Draw>(FrameResize->OnResult, FrameDraw);
  Connect<&TQVEditMultiEx::Pin>(FrameDraw->TargetPin, Edge, video_buffer_window::kTargetHandle);
  AttachEdge(container);

  // --- Finishing steps
  BufferForm->SetUpHint(nullptr);
}
