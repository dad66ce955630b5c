#include "schemes/control_window_scheme.h"

#include "elements/controls/button.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/label.h"
#include "elements/controls/panel.h"
#include "elements/controls/radio_button.h"
#include "elements/imaging/image.h"
#include "elements/imaging/img_copy.h"
#include "elements/imaging/jpeg.h"
#include "elements/imaging/resize.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/memory.h"
#include "elements/media/bass_init.h"
#include "elements/media/bass_record_center.h"
#include "elements/media/bass_version.h"
#include "elements/media/message.h"
#include "elements/media/o_dialog.h"
#include "elements/media/web_cam.h"
#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_parts.h"
#include "schemes/control_values.h"
#include "schemes/frame_budget.h"
#include "schemes/frame_notice.h"
#include "schemes/frame_timer_scheme.h"
#include "schemes/keyboard_control_scheme.h"
#include "schemes/output_window_scheme.h"
#include "schemes/scheme_parts.h"
#include "schemes/sound_burst_source_scheme.h"
#include "schemes/sound_events_panel.h"
#include "schemes/source_memory_scheme.h"
#include "schemes/source_selector_scheme.h"
#include "schemes/tile_mosaic_scheme.h"
#include "schemes/video_buffer_window_scheme.h"
#include "schemes/video_source_scheme.h"

namespace {

constexpr uint32_t kLabelColor = 0xF0CAA6;
// The name fits the Windows colour order 0xBBGGRR: 0x808000 is blue 0x80, green 0x80, red 0. Read
// as RGB the same number would be olive, so new colours have to be written blue first.
constexpr uint32_t kTeal = 0x808000;

// Stores the four fields directly and is called here only before a control's Init. Size changes at
// run time go through SetWidth and SetHeight instead, as the source size links do.
void Place(TQVWin* w, int32_t left, int32_t top, int32_t width, int32_t height) {
  w->Left = left;
  w->Top = top;
  w->Width = width;
  w->Height = height;
}

TQVButton* AddButton(TSchemeBase* s, QWidget* form, const char* caption, const char* hint,
                     int32_t left, int32_t top, int32_t width, int32_t height) {
  TQVButton* button = s->Add<TQVButton>(form);
  Place(button, left, top, width, height);
  button->Caption = caption;
  button->Hint = hint;
  button->Default = 0;
  button->Ctl3D = 1;
  button->Font = MakeFontRec("MS Sans Serif", 10, 0, 0, 1);
  button->Init();
  return button;
}

TQVEdit* AddEdit(TSchemeBase* s, QWidget* form, const char* text, int32_t left, int32_t top,
                 int32_t width, int32_t height, uint32_t color, uint32_t fontColor,
                 TQVEdit::TDataType type = TQVEdit::TDataType::Integer,
                 int32_t maxValue = INT32_MAX) {
  TQVEdit* edit = s->Add<TQVEdit>(form);
  // The bound is set before the start text. Callers that leave maxValue out get INT32_MAX, so such
  // a box has no limit below the 32-bit range; the boxes that drive tile count or picture memory
  // pass one of the kMax constants.
  edit->MaxValue = maxValue;
  Place(edit, left, top, width, height);
  edit->Text = text;
  edit->Color = color;
  edit->Ctl3D = 0;
  edit->DataType = type;
  edit->Alignment = 2;  // centred
  edit->ClearAfterEnter = 1;
  edit->ReadOnly = 0;
  edit->Password = 0;
  edit->MaxLength = 0;
  edit->Font = MakeFontRec("Impact", 12, 0, fontColor, 204);
  edit->Init();
  return edit;
}

TQVCheckBox* AddCheck(TSchemeBase* s, QWidget* form, const char* caption, int32_t left, int32_t top,
                      int32_t width, int32_t height, uint32_t color, bool checked) {
  TQVCheckBox* box = s->Add<TQVCheckBox>(form);
  box->SetCaption(caption);
  box->SetChecked(checked ? 0 : 1);  // the setter's argument is inverted
  Place(box, left, top, width, height);
  box->Color = color;
  box->Ctl3D = 1;
  box->Font = MakeFontRec("MS Sans Serif", 8, 0, color == kTeal ? 0xFFFF : 0, 1);
  box->Init();
  return box;
}

// An error box with an OK button and the error icon, captioned "Error".
TQVMessage* AddErrorBox(TSchemeBase* s, const char* text) {
  // Creating the box shows nothing. It appears when an error event linked to Show fires, so one
  // box can be prepared for each failure before start-up begins.
  TQVMessage* box = s->Add<TQVMessage>();
  box->Text = text;
  box->Caption = "Error";
  box->Buttons = 0;
  box->Icon = 1;
  box->DefaultButton = 0;
  return box;
}

TQVMultiElementEx* AddContainer(TSchemeBase* s, QWidget* form, const TPointCounts& points) {
  TQVMultiElementEx* box = s->Add<TQVMultiElementEx>(form);
  box->NoDefaultInstance = 0;
  box->ParentScheme = s;
  box->SetPointCounts(points);
  return box;
}

}  // namespace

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
  // The '1' key makes it see-through over the output window: it is meant to
  // float there, never buried under the output or the video buffer window.
  ControlForm->SetStayOnTop(true);
  ControlForm->SetIcon("ICON0");
  // In the bottom right corner, clear of the tag labels, which rest at the
  // top left of the output window.
  ControlForm->Placement = TQVMainForm::TPlacement::BottomRightOfScreen;
  ControlForm->Init();
  QWidget* form = ControlForm->Control();

  PictureHeightLabel = AddLabel(this, form, "высота", 685, 460, 46, 17, kLabelColor);
  IntensityLabel =
      AddLabel(this, form, "Интенсивность рандомаизинга", 570, 135, 164, 17, kLabelColor);
  SourceWidthLabel = AddLabel(this, form, "исходная ширина", 510, 75, 92, 17, kLabelColor);
  SourceHeightLabel = AddLabel(this, form, "исходная высота", 665, 75, 91, 17, kLabelColor);
  AudioTitle = AddLabel(this, form, "Управление воспроизведением звука", 590, 500, 204, 17, 0xFFFF);
  StopButton = AddButton(this, form, "[o]", "останов проигрывания аудио", 745, 520, 60, 25);

  SourceView = Add<TQVImage>(form);
  Place(SourceView, 10, 15, 200, 200);
  SourceView->Color = 0;
  SourceView->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  SourceView->AutoSize = false;
  SourceView->Stretch = true;
  SourceView->SetSmooth(true);
  SourceView->Init();

  RestartButton =
      AddButton(this, form, "I>", "рестарт проигрывания внутреннего аудио", 680, 520, 60, 25);
  BurstCountLabel = AddLabel(this, form, "Счётчик возмущений звука", 550, 15, 143, 17, kLabelColor);
  BurstCountBox = AddEdit(this, form, "0", 695, 10, 110, 25, 0, 0xFFFF, TQVEdit::TDataType::Text);
  LoadMp3Button = AddButton(this, form, "загрузка mp3", "загрузка и старт проигрывания аудио", 570,
                            520, 105, 25);
  GlowCheck = AddCheck(this, form, "свечение", 735, 200, 70, 20, 0xFF00, false);
  RandomFilterCheck = AddCheck(this, form, "рандом фильров", 615, 200, 110, 20, 0xFF00, false);
  PlaceRandomCheck =
      AddCheck(this, form, "Рандомайзинг размещения", 485, 285, 165, 20, kTeal, true);
  FiltersCheck = AddCheck(this, form, "фильры вкл/выкл", 610, 225, 115, 20, 0xFF00, false);
  DivisionLabel = AddLabel(this, form, "степень деления картинки", 620, 45, 140, 17, kLabelColor);
  DivisionBox = AddEdit(this, form, "6", 765, 40, 40, 25, 0xFF0000, 0xFFFF);
  SourceHeightBox = AddEdit(this, form, "200", 760, 70, 45, 25, kTeal, 0xFFFF,
                            TQVEdit::TDataType::Integer, kMaxSourceSide);
  SourceWidthBox = AddEdit(this, form, "200", 605, 70, 45, 25, kTeal, 0xFFFF,
                           TQVEdit::TDataType::Integer, kMaxSourceSide);
  FramePeriodLabel =
      AddLabel(this, form, "частота кадров от тайчера в мс", 570, 105, 165, 17, kLabelColor);
  FramePeriodBox = AddEdit(this, form, "100", 740, 100, 65, 25, kLabelColor, 0);
  SampleRandomCheck = AddCheck(this, form, "Рандомайзинг выборки", 660, 285, 145, 20, kTeal, true);
  SoundFramesCheck = AddCheck(this, form, "источник генерации событий кадров [ ]таймер / [v]звук",
                              505, 260, 300, 20, kTeal, false);
  BackgroundTitle =
      AddLabel(this, form, "Источник фонового изображения", 600, 320, 180, 17, 0xFFFF);
  IntensityBox = AddEdit(this, form, "20", 740, 130, 65, 25, kLabelColor, 0,
                         TQVEdit::TDataType::Integer, kMaxIntensity);
  BlurLabel = AddLabel(this, form, "размытие", 680, 165, 55, 17, kLabelColor);
  BlurBox = AddEdit(this, form, "5", 740, 160, 65, 25, 0xFF00, 0);
  NegativeCheck = AddCheck(this, form, "негатив", 735, 225, 70, 20, 0xFF00, false);
  TagDelayLabel =
      AddLabel(this, form, "задержка показа тегов в мс", 585, 555, 150, 17, kLabelColor);
  TagDelayBox = AddEdit(this, form, "10000", 740, 550, 65, 25, 0xFFFF00, 0);
  LoadAviButton = AddButton(this, form, "загрузка AVI", kLoadAviHint, 470, 330, 100, 25);
  LoadJpgButton = AddButton(this, form, "загрузка JPG", kLoadJpgHint, 470, 355, 100, 25);
  PicturesCheck = AddCheck(this, form, "вкл/выкл 2х картинок", 480, 430, 135, 20, kTeal, true);
  PictureHeightBox = AddEdit(this, form, "200", 735, 455, 65, 25, 0xFF00, 0,
                             TQVEdit::TDataType::Integer, kMaxPictureSide);
  PictureWidthLabel = AddLabel(this, form, "ширина", 540, 460, 47, 17, kLabelColor);
  PictureWidthBox = AddEdit(this, form, "200", 595, 455, 65, 25, 0xFF00, 0,
                            TQVEdit::TDataType::Integer, kMaxPictureSide);
  StepLabel = AddLabel(this, form, "шаг", 700, 430, 28, 17, kLabelColor);
  StepBox = AddEdit(this, form, "10", 735, 425, 65, 25, 0xFF0000, 0xFFFF);
  PicturesTitle =
      AddLabel(this, form, "Управление 2мя движущимися картинками", 535, 405, 228, 17, 0xFFFF);
  RotationCheck = AddCheck(this, form, "поворот", 625, 430, 65, 20, kTeal, true);
  AddSoundEventsPanel(*this, form);

  Camera = Add<TQVWebCam>();
  Camera->PreviewRate = 33;
  Camera->Scale = 1;

  AudioInit = Add<TQVBASS_Init>();
  AudioInit->Device = -1;
  AudioInit->Freq = 44100;
  AudioInit->Flags = 0;

  AudioVersion = Add<TQVBASS_Version>();
  InitErrorBox = AddErrorBox(this, "Error BASS initialization");
  VersionErrorBox = AddErrorBox(this, "Incorrect version of BASS library ");

  BurstSource = AddContainer(this, form, sound_burst_source::kPoints);
  SourceMemory = AddContainer(this, form, source_memory::kPoints);

  RecordErrorBox = AddErrorBox(this, "InitRecord failed!");
  RecordInit = Add<TQVBASS_RecordCenter>();
  RecordInit->Device = -1;

  AudioPlayer = AddContainer(this, form, audio_player::kPoints);
  VideoSource = AddContainer(this, form, video_source::kPoints);
  VideoChosenHub = AddHub(this, 1, 2);
  OutputWindow = AddContainer(this, form, output_window::kPoints);
  KeyboardControl = AddContainer(this, form, keyboard_control::kPoints);
  FrameTimer = AddContainer(this, form, frame_timer::kPoints);
  StartHub = AddHub(this, 1, 2);

  Picture = Add<TQVJpeg>();
  Picture->SetPicture(LoadResourceStream("STREAM2"));

  SelectionHub = AddHub(this, 4, 1);

  FrameGrab = Add<TQVImg_Copy>();
  FrameGrab->X = 0;
  FrameGrab->Y = 0;
  FrameGrab->Width = 0;
  FrameGrab->Height = 0;

  FrameResize = Add<TQVResize>();
  FrameResize->Width = 0;
  FrameResize->Height = 0;
  FrameResize->SetSmooth(false);

  Mosaic = AddContainer(this, form, tile_mosaic::kPoints);

  SoundFrameGate = Add<TQVIndexToChanel>();
  SoundFrameGate->SetCount(2);

  FrameHub = AddHub(this, 2, 2);
  SourceSelector = AddContainer(this, form, source_selector::kPoints);
  PictureChosenHub = AddHub(this, 1, 3);
  CameraChosenHub = AddHub(this, 1, 2);
  CameraStopHub = AddHub(this, 2, 1);
  VideoBuffer = AddContainer(this, form, video_buffer_window::kPoints);
  VideoOffHub = AddHub(this, 2, 2);
  KeyHub = AddHub(this, 1, 2);

  JpgDialog = Add<TQVODialog>();
  JpgDialog->Filter = "*.jpg";
  JpgDialog->Title = "Open Dialog";
  JpgDialog->StartDir = ".";
  JpgDialog->FileName = "";

  JpgFileHub = AddHub(this, 1, 3);
  ShowPictureHub = AddHub(this, 2, 1);
  JpgFileName = Add<TQVMemory>();
  JpgTrial = Add<TQVJpeg>();
  JpgAcceptHub = AddHub(this, 1, 2);
  ClipPickedHub = AddHub(this, 1, 2);
  FrameBudget = Add<TFrameBudget>();
  FrameEnd = Add<TFrameNotice>();

  // --- Links
  // 1. Start-up
  Connect<&TQVHub::Send>(ControlForm->OnCreate, StartHub);
  Connect<&TQVBASS_Init::Init>(StartHub->OnOut[0], AudioInit);
  Connect<&TQVHub::Send>(StartHub->OnOut[1], SelectionHub);
  // 2. Audio library and microphone
  Connect<&TQVBASS_Version::Check>(AudioInit->OnInit, AudioVersion);
  Connect<&TQVMessage::Show>(AudioInit->OnError, InitErrorBox);
  Connect<&TQVBASS_RecordCenter::Init>(AudioVersion->OnValid, RecordInit);
  Connect<&TQVMessage::Show>(AudioVersion->OnInvalid, VersionErrorBox);
  Connect<&TQVMessage::Show>(RecordInit->OnError, RecordErrorBox);
  Connect<&TQVMultiElementEx::Input>(RecordInit->OnDone, BurstSource,
                                     sound_burst_source::kRecordReady);
  // 3. Source choice
  Connect<&TQVHub::Send>(SourceSelector->Outputs[source_selector::kPictureClicked], SelectionHub);
  Connect<&TQVHub::Send>(SourceSelector->Outputs[source_selector::kCameraClicked], SelectionHub);
  Connect<&TQVHub::Send>(SourceSelector->Outputs[source_selector::kVideoClicked], SelectionHub);
  Connect<&TQVMultiElementEx::Input>(SelectionHub->OnOut[0], SourceMemory, source_memory::kLook);
  Connect<&TQVMultiElementEx::DataOut>(SourceMemory->Pins[source_memory::kPictureSelected],
                                       SourceSelector, source_selector::kPictureChecked);
  Connect<&TQVMultiElementEx::DataOut>(SourceMemory->Pins[source_memory::kCameraSelected],
                                       SourceSelector, source_selector::kCameraChecked);
  Connect<&TQVMultiElementEx::DataOut>(SourceMemory->Pins[source_memory::kVideoSelected],
                                       SourceSelector, source_selector::kVideoChecked);
  Connect<&TQVHub::Send>(SourceMemory->Outputs[source_memory::kPictureChosen], PictureChosenHub);
  Connect<&TQVHub::Send>(PictureChosenHub->OnOut[0], CameraStopHub);
  Connect<&TQVWebCam::Stop>(CameraStopHub->OnOut[0], Camera);
  Connect<&TQVHub::Send>(PictureChosenHub->OnOut[1], VideoOffHub);
  Connect<&TQVMultiElementEx::Input>(VideoOffHub->OnOut[0], VideoBuffer,
                                     video_buffer_window::kHide);
  // The clip's pending play steps must not take the background back.
  Connect<&TQVMultiElementEx::Input>(VideoOffHub->OnOut[1], VideoSource, video_source::kStop);
  Connect<&TQVHub::Send>(PictureChosenHub->OnOut[2], ShowPictureHub);
  Connect<&TQVJpeg::GetBitmap>(ShowPictureHub->OnOut[0], Picture);
  Connect<&TQVImage::Load>(Picture->OnBitmap, SourceView);
  Connect<&TQVHub::Send>(SourceMemory->Outputs[source_memory::kCameraChosen], CameraChosenHub);
  Connect<&TQVHub::Send>(CameraChosenHub->OnOut[0], VideoOffHub);
  Connect<&TQVWebCam::Start>(CameraChosenHub->OnOut[1], Camera);
  Connect<&TQVWin::Handle>(Camera->HandlePin, SourceView);
  Connect<&TQVHub::Send>(SourceMemory->Outputs[source_memory::kVideoChosen], VideoChosenHub);
  Connect<&TQVHub::Send>(VideoChosenHub->OnOut[0], CameraStopHub);
  Connect<&TQVMultiElementEx::Input>(VideoChosenHub->OnOut[1], VideoSource,
                                     video_source::kStoredClip);
  // 4. Still picture from a file (tried on JpgTrial first)
  Connect<&TQVODialog::Execute>(LoadJpgButton->OnClick, JpgDialog);
  Connect<&TQVHub::Send>(JpgDialog->OnSelect, JpgFileHub);
  Connect<&TQVMemory::Write>(JpgFileHub->OnOut[0], JpgFileName);
  Connect<&TQVJpeg::Load>(JpgFileHub->OnOut[1], JpgTrial);
  Connect<&TQVJpeg::GetBitmap>(JpgFileHub->OnOut[2], JpgTrial);
  Connect<&TQVHub::Send>(JpgTrial->OnBitmap, JpgAcceptHub);
  Connect<&TQVJpeg::Load>(JpgAcceptHub->OnOut[0], Picture);
  Connect<&TQVMemory::Value>(Picture->FileNamePin, JpgFileName);
  Connect<&TQVHub::Send>(JpgAcceptHub->OnOut[1], ShowPictureHub);
  // 5. Video from a file
  Connect<&TQVMultiElementEx::Input>(LoadAviButton->OnClick, VideoSource, video_source::kPickClip);
  Connect<&TQVMultiElementEx::Input>(VideoSource->Outputs[video_source::kRunning], VideoBuffer,
                                     video_buffer_window::kShow);
  Connect<&TQVMultiElementEx::DataOut>(VideoSource->Pins[video_source::kPlayWindow], VideoBuffer,
                                       video_buffer_window::kHandle);
  // A picked clip makes the video the chosen source, as the radio shows.
  Connect<&TQVHub::Send>(VideoSource->Outputs[video_source::kClipPicked], ClipPickedHub);
  Connect<&TQVMultiElementEx::Input>(ClipPickedHub->OnOut[0], SourceSelector,
                                     source_selector::kSelectVideo);
  Connect<&TQVHub::Send>(ClipPickedHub->OnOut[1], CameraStopHub);
  // 6. Video buffer window
  Connect<&TQVWin::Handle>(VideoBuffer->Pins[video_buffer_window::kTargetHandle], SourceView);
  Connect<&TQVWin::ActualWidth>(VideoBuffer->Pins[video_buffer_window::kTargetWidth], SourceView);
  Connect<&TQVWin::ActualHeight>(VideoBuffer->Pins[video_buffer_window::kTargetHeight], SourceView);
  Connect<&TQVMultiElementEx::DataOut>(VideoBuffer->Pins[video_buffer_window::kClipLeft],
                                       VideoSource, video_source::kVideoLeft);
  Connect<&TQVMultiElementEx::DataOut>(VideoBuffer->Pins[video_buffer_window::kClipTop],
                                       VideoSource, video_source::kVideoTop);
  Connect<&TQVMultiElementEx::DataOut>(VideoBuffer->Pins[video_buffer_window::kClipWidth],
                                       VideoSource, video_source::kVideoWidth);
  Connect<&TQVMultiElementEx::DataOut>(VideoBuffer->Pins[video_buffer_window::kClipHeight],
                                       VideoSource, video_source::kVideoHeight);
  // 7. Source size
  Connect<&TQVWin::SetHeight>(SourceHeightBox->OnChange, SourceView);
  Connect<&TQVWin::SetWidth>(SourceWidthBox->OnChange, SourceView);
  // 8. Frame triggers
  Connect<&TQVMultiElementEx::Input>(FramePeriodBox->OnChange, FrameTimer, frame_timer::kPeriod);
  Connect<&TQVCheckBox::Checked>(FrameTimer->Pins[frame_timer::kSoundDrives], SoundFramesCheck);
  Connect<&TQVHub::Send>(FrameTimer->Outputs[frame_timer::kFrame], FrameHub);
  Connect<&TQVIndexToChanel::Route>(BurstSource->Outputs[sound_burst_source::kSoundFrame],
                                    SoundFrameGate);
  Connect<&TQVCheckBox::Checked>(SoundFrameGate->IndexPin, SoundFramesCheck);
  Connect<&TQVHub::Send>(SoundFrameGate->OnChannel[1], FrameHub);
  // 9. Frame
  Connect<&TQVImg_Copy::CopyWindow>(FrameHub->OnOut[0], FrameGrab);
  Connect<&TFrameNotice::Frame>(FrameHub->OnOut[1], FrameEnd);
  Connect<&TQVWin::Handle>(FrameGrab->SourcePin, SourceView);
  Connect<&TQVWin::ActualWidth>(FrameGrab->WidthPin, SourceView);
  Connect<&TQVWin::ActualHeight>(FrameGrab->HeightPin, SourceView);
  Connect<&TQVResize::Resize>(FrameGrab->OnResult, FrameResize);
  Connect<&TQVImg_Copy::Result>(FrameResize->SourcePin, FrameGrab);
  Connect<&TQVMultiElementEx::DataOut>(FrameResize->WidthPin, OutputWindow,
                                       output_window::kClientWidth);
  Connect<&TQVMultiElementEx::DataOut>(FrameResize->HeightPin, OutputWindow,
                                       output_window::kClientHeight);
  Connect<&TQVMultiElementEx::Input>(FrameResize->OnResult, Mosaic, tile_mosaic::kFrame);
  Connect<&TQVMultiElementEx::Input>(Mosaic->Outputs[tile_mosaic::kTile], OutputWindow,
                                     output_window::kTile);
  // 10. Settings read at every frame
  Connect<&TQVMultiElementEx::DataOut>(Mosaic->Pins[tile_mosaic::kWindowWidth], OutputWindow,
                                       output_window::kClientWidth);
  Connect<&TQVMultiElementEx::DataOut>(Mosaic->Pins[tile_mosaic::kWindowHeight], OutputWindow,
                                       output_window::kClientHeight);
  Connect<&TQVEdit::Value>(Mosaic->Pins[tile_mosaic::kDivision], DivisionBox);
  Connect<&TQVResize::Result>(Mosaic->Pins[tile_mosaic::kScaledFrame], FrameResize);
  Connect<&TFrameBudget::Intensity>(Mosaic->Pins[tile_mosaic::kIntensity], FrameBudget);
  Connect<&TQVEdit::Value>(FrameBudget->IntensityPin, IntensityBox);
  Connect<&TQVMultiElementEx::DataOut>(FrameBudget->WidthPin, OutputWindow,
                                       output_window::kClientWidth);
  Connect<&TQVMultiElementEx::DataOut>(FrameBudget->HeightPin, OutputWindow,
                                       output_window::kClientHeight);
  Connect<&TQVEdit::Value>(FrameBudget->DivisionPin, DivisionBox);
  Connect<&TQVCheckBox::Checked>(FrameBudget->FiltersPin, FiltersCheck);
  Connect<&TQVEdit::Value>(FrameBudget->BlurPin, BlurBox);
  Connect<&TQVCheckBox::Checked>(FrameBudget->GlowPin, GlowCheck);
  Connect<&TQVCheckBox::Checked>(FrameBudget->NegativePin, NegativeCheck);
  Connect<&TQVCheckBox::Checked>(FrameBudget->PicturesPin, PicturesCheck);
  Connect<&TQVEdit::Value>(FrameBudget->PictureWidthPin, PictureWidthBox);
  Connect<&TQVEdit::Value>(FrameBudget->PictureHeightPin, PictureHeightBox);
  Connect<&TQVCheckBox::Checked>(FrameBudget->RotationPin, RotationCheck);
  Connect<&TQVCheckBox::Checked>(Mosaic->Pins[tile_mosaic::kSampleRandom], SampleRandomCheck);
  Connect<&TQVCheckBox::Checked>(Mosaic->Pins[tile_mosaic::kPlaceRandom], PlaceRandomCheck);
  Connect<&TQVMultiElementEx::DataOut>(OutputWindow->Pins[output_window::kX], Mosaic,
                                       tile_mosaic::kTileX);
  Connect<&TQVMultiElementEx::DataOut>(OutputWindow->Pins[output_window::kY], Mosaic,
                                       tile_mosaic::kTileY);
  Connect<&TQVEdit::Value>(OutputWindow->Pins[output_window::kBlurRadius], BlurBox);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kGlow], GlowCheck);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kNegative], NegativeCheck);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kRandomFilter],
                                 RandomFilterCheck);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kFilters], FiltersCheck);
  Connect<&TQVEdit::Value>(OutputWindow->Pins[output_window::kTagDelay], TagDelayBox);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kPictures], PicturesCheck);
  // The box beside "ширина" gives the pictures' width, the one beside
  // "высота" their height.
  Connect<&TQVEdit::Value>(OutputWindow->Pins[output_window::kPictureWidth], PictureWidthBox);
  Connect<&TQVEdit::Value>(OutputWindow->Pins[output_window::kPictureHeight], PictureHeightBox);
  Connect<&TQVEdit::Value>(OutputWindow->Pins[output_window::kPictureStep], StepBox);
  Connect<&TQVCheckBox::Checked>(OutputWindow->Pins[output_window::kRotation], RotationCheck);
  // 11. Music
  Connect<&TQVMultiElementEx::Input>(StopButton->OnClick, AudioPlayer, audio_player::kStop);
  Connect<&TQVMultiElementEx::Input>(RestartButton->OnClick, AudioPlayer, audio_player::kRestart);
  Connect<&TQVMultiElementEx::Input>(LoadMp3Button->OnClick, AudioPlayer, audio_player::kLoadTrack);
  Connect<&TQVMultiElementEx::Input>(ControlForm->OnClose, AudioPlayer, audio_player::kClose);
  Connect<&TQVMultiElementEx::Input>(AudioPlayer->Outputs[audio_player::kUserTrackStarted],
                                     OutputWindow, output_window::kUserTrack);
  Connect<&TQVMultiElementEx::Input>(AudioPlayer->Outputs[audio_player::kStoredTrackStarted],
                                     OutputWindow, output_window::kStoredTrack);
  // 12. Burst counter
  Connect<&TQVEdit::SetText>(BurstSource->Outputs[sound_burst_source::kBurstCount], BurstCountBox);
  // The sound events that make the frames, and the tempo heard
  Connect<&TQVRadioButton::Checked>(BurstSource->Pins[sound_burst_source::kBeatsChosen],
                                    BeatEventsRadio);
  Connect<&TQVRadioButton::Checked>(BurstSource->Pins[sound_burst_source::kSecondBeatsChosen],
                                    SecondBeatEventsRadio);
  Connect<&TQVRadioButton::Checked>(BurstSource->Pins[sound_burst_source::kHalfBeatsChosen],
                                    HalfBeatEventsRadio);
  Connect<&TQVRadioButton::Checked>(BurstSource->Pins[sound_burst_source::kOnsetsChosen],
                                    OnsetEventsRadio);
  Connect<&TQVEdit::SetText>(BurstSource->Outputs[sound_burst_source::kTempo], TempoBox);
  // 13. Keyboard
  Connect<&TQVHub::Send>(KeyboardControl->Outputs[keyboard_control::kAlpha], KeyHub);
  Connect<&TQVMainForm::SetAlphaBlend>(KeyHub->OnOut[0], ControlForm);
  Connect<&TQVMultiElementEx::Input>(KeyHub->OnOut[1], VideoBuffer, video_buffer_window::kAlpha);

  // --- Finishing steps
  // Every box, check box and button says what it does and what it takes
  // (the buttons were told when they were made).
  SetControlValueHints(*this);
  for (TQVWin* w : std::initializer_list<TQVWin*>{
           ControlForm,       PictureHeightLabel, IntensityLabel,    SourceWidthLabel,
           SourceHeightLabel, AudioTitle,         StopButton,        SourceView,
           RestartButton,     BurstCountLabel,    BurstCountBox,     LoadMp3Button,
           GlowCheck,         RandomFilterCheck,  PlaceRandomCheck,  FiltersCheck,
           DivisionLabel,     DivisionBox,        SourceHeightBox,   SourceWidthBox,
           FramePeriodLabel,  FramePeriodBox,     SampleRandomCheck, SoundFramesCheck,
           BackgroundTitle,   IntensityBox,       BlurLabel,         BlurBox,
           NegativeCheck,     TagDelayLabel,      TagDelayBox,       LoadAviButton,
           LoadJpgButton,     PicturesCheck,      PictureHeightBox,  PictureWidthLabel,
           PictureWidthBox,   StepLabel,          StepBox,           PicturesTitle,
           RotationCheck})
    w->SetUpHint(nullptr);
  for (TQVWin* w : std::initializer_list<TQVWin*>{
           SoundEventsTitle, SoundEventsPanel, BurstEventsRadio, BeatEventsRadio,
           SecondBeatEventsRadio, HalfBeatEventsRadio, OnsetEventsRadio, TempoLabel, TempoBox})
    w->SetUpHint(nullptr);
  AddTapKeys(*this);
  for (const TQVMultiElementEx* box :
       {BurstSource, SourceMemory, AudioPlayer, VideoSource, OutputWindow, KeyboardControl,
        FrameTimer, Mosaic, SourceSelector, VideoBuffer})
    ExpectPinsConnected(*box);
  BurstSource->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_2068630>);
  SourceMemory->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_20684D0>);
  AudioPlayer->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_2068790>);
  VideoSource->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_2068A50>);
  OutputWindow->SetCreateScheme(&CreateSchemeOf<TClassChildFormEx_2069970>);
  KeyboardControl->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_3B53D30>);
  FrameTimer->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_3B53F40>);
  Mosaic->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_2069C60>);
  SourceSelector->SetCreateScheme(&CreateSchemeOf<TClassChildPanelEx_3B55A10>);
  VideoBuffer->SetCreateScheme(&CreateSchemeOf<TClassChildFormEx_3B55F90>);
}

// The caller owns the returned scheme through the base class pointer. Building it makes the
// elements and links; audio start-up and the first source selection wait for the form's OnCreate
// event.
std::unique_ptr<TSchemeBase> BuildControlWindowScheme() {
  return std::make_unique<TClassMainForm_1FF8B90>();
}
