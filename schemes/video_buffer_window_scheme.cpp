#include "schemes/video_buffer_window_scheme.h"

#include "elements/imaging/img_bmp.h"
#include "elements/imaging/img_copy.h"
#include "elements/imaging/img_get_point.h"
#include "elements/imaging/resize.h"
#include "elements/logic/comparison.h"
#include "elements/logic/for.h"
#include "elements/logic/hub.h"
#include "elements/logic/if_else.h"
#include "elements/logic/math.h"
#include "elements/logic/memory.h"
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
  BufferForm->Placement = TQVMainForm::TPlacement::None;
  BufferForm->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  BufferForm->SetIcon("");  // the program's icon
  BufferForm->Init();
  Window = BufferForm;

  AddEdge(3, 1);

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

  EdgeProbe = Add<TQVImg_GetPoint>();
  EdgeProbe->SetDrawSource(1);
  EdgeProbe->X = 10;
  EdgeProbe->Y = 0;

  // The scan stops one row short of the window's height: the row below the
  // window reads as "not white" and would give a band of negative height.
  RowScan = Add<TQVFor>();
  RowScan->From = 0;
  RowScan->To = 0;
  RowScan->Step = 1;
  RowScan->IncludeTo = false;
  RowScan->KeepData = false;
  RowScan->BreakEvent = false;

  // Ticks until a scan finds the picture (FoundHub stops it) or input 1
  // stops the video, so a window that is still white is scanned again.
  ScanTimer = Add<TQVTimer>();
  ScanTimer->SetIntervalProperty(100);
  ScanTimer->SetEnable(0);
  ScanTimer->SetAutoStop(0);
  ScanTimer->QueueTicks = false;

  NotWhite = Add<TQVIf_else>();
  NotWhite->Type = ctNotEqual;

  // Its third output ends the scanning once the picture is found.
  FoundHub = Add<TQVHub>();
  FoundHub->InCount = 1;
  FoundHub->SetOutCount(3);

  BandHeight = Add<TQVMath>();
  BandHeight->OpType = TQVMath::opSubtract;
  BandHeight->Op1 = 0;
  BandHeight->Op2 = 0;
  BandHeight->ResultType = 0;
  BandHeight->SetDefault(0);

  White = Add<TQVMemory>();
  White->SetDefault(IntegerValue(0xFFFFFF));

  CopyTimer = Add<TQVTimer>();
  CopyTimer->SetIntervalProperty(10);
  CopyTimer->SetEnable(0);
  CopyTimer->SetAutoStop(0);  // runs until stopped
  CopyTimer->QueueTicks = false;

  BandTop = Add<TQVMemory>();

  ShowHub = Add<TQVHub>();
  ShowHub->InCount = 1;
  ShowHub->SetOutCount(2);

  VisibleSwitch = Add<TQVSwitch>();
  VisibleSwitch->DataOn = IntegerValue(1);
  VisibleSwitch->DataOff = IntegerValue(0);
  VisibleSwitch->SetDefault(1);  // starts off

  // Its third output ends a scan that is still waiting for a picture.
  HideHub = Add<TQVHub>();
  HideHub->InCount = 1;
  HideHub->SetOutCount(3);

  DoubleTop = Add<TQVMath>();
  DoubleTop->OpType = TQVMath::opMultiply;
  DoubleTop->Op1 = 0;
  DoubleTop->Op2 = 2.0;
  DoubleTop->ResultType = 0;
  DoubleTop->SetDefault(0);

  // --- Links
  // 1. Start
  Connect<&TQVHub::Send>(Edge->Inputs[0], ShowHub);
  Connect<&TQVSwitch::TurnOn>(ShowHub->OnOut[0], VisibleSwitch);
  Connect<&TQVTimer::Start>(ShowHub->OnOut[1], ScanTimer);
  Connect<&TQVMainForm::SetVisible>(VisibleSwitch->OnChange, BufferForm);
  // 2. Stop
  Connect<&TQVHub::Send>(Edge->Inputs[1], HideHub);
  Connect<&TQVTimer::Stop>(HideHub->OnOut[0], CopyTimer);
  Connect<&TQVSwitch::TurnOff>(HideHub->OnOut[1], VisibleSwitch);
  Connect<&TQVTimer::Stop>(HideHub->OnOut[2], ScanTimer);
  // 3. Opacity
  Connect<&TQVMainForm::SetAlphaBlend>(Edge->Inputs[2], BufferForm);
  // 4. Window handle
  Connect<&TQVWin::Handle>(Edge->DataOutputs[0], BufferForm);
  // 5. Scan for the top of the picture
  Connect<&TQVFor::Run>(ScanTimer->OnTimer, RowScan);
  Connect<&TQVWin::ActualHeight>(RowScan->ToPin, BufferForm);
  Connect<&TQVImg_GetPoint::GetColor>(RowScan->OnEvent, EdgeProbe);
  Connect<&TQVWin::Handle>(EdgeProbe->TargetPin, BufferForm);
  Connect<&TQVFor::Index>(EdgeProbe->YPin, RowScan);
  Connect<&TQVIf_else::Compare>(EdgeProbe->OnColor, NotWhite);
  Connect<&TQVImg_GetPoint::Color>(NotWhite->Op1Pin, EdgeProbe);
  Connect<&TQVMemory::Value>(NotWhite->Op2Pin, White);
  Connect<&TQVHub::Send>(NotWhite->OnTrue, FoundHub);
  Connect<&TQVFor::Stop>(FoundHub->OnOut[0], RowScan);
  Connect<&TQVMemory::Write>(FoundHub->OnOut[1], BandTop);
  Connect<&TQVFor::Index>(BandTop->Data, RowScan);
  Connect<&TQVTimer::Stop>(FoundHub->OnOut[2], ScanTimer);
  // 6. Band height
  Connect<&TQVMath::Do>(BandTop->OnData, DoubleTop);
  Connect<&TQVMath::Do>(DoubleTop->OnResult, BandHeight);
  Connect<&TQVWin::ActualHeight>(BandHeight->Op1Pin, BufferForm);
  Connect<&TQVMath::Result>(BandHeight->Op2Pin, DoubleTop);
  Connect<&TQVTimer::Start>(BandHeight->OnResult, CopyTimer);
  // 7. Copying
  Connect<&TQVImg_Copy::CopyWindow>(CopyTimer->OnTimer, FrameCopy);
  Connect<&TQVWin::Handle>(FrameCopy->SourcePin, BufferForm);
  Connect<&TQVMemory::Value>(FrameCopy->YPin, BandTop);
  Connect<&TQVWin::ActualWidth>(FrameCopy->WidthPin, BufferForm);
  Connect<&TQVMath::Result>(FrameCopy->HeightPin, BandHeight);
  Connect<&TQVResize::Resize>(FrameCopy->OnResult, FrameResize);
  Connect<&TQVEditMultiEx::Pin>(FrameResize->WidthPin, Edge, 1);
  Connect<&TQVEditMultiEx::Pin>(FrameResize->HeightPin, Edge, 2);
  Connect<&TQVImg_Bmp::Draw>(FrameResize->OnResult, FrameDraw);
  Connect<&TQVEditMultiEx::Pin>(FrameDraw->TargetPin, Edge, 0);
  AttachEdge(container);

  // --- Finishing steps
  BufferForm->SetUpHint(nullptr);
}
