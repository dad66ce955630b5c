#include "schemes/output_window_scheme.h"

#include "elements/imaging/g_label.h"
#include "elements/imaging/glow.h"
#include "elements/imaging/image.h"
#include "elements/imaging/img_bmp.h"
#include "elements/imaging/negative.h"
#include "elements/imaging/p_blur.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "elements/logic/random.h"
#include "elements/logic/switch.h"
#include "elements/logic/win_tools.h"
#include "engine/win/main_form.h"
#include "schemes/moving_pictures_scheme.h"
#include "schemes/scheme_parts.h"
#include "schemes/tag_display_scheme.h"

namespace {

// A tag label: hidden until the tag display shows it; "Courier New" 20 bold
// in `fontColor` on black, centred, fitted to its text, with a blue shadow.
TqvGLabel* AddTagLabel(TSchemeBase* s, QWidget* parent, int32_t top, uint32_t fontColor) {
  TqvGLabel* label = s->Add<TqvGLabel>(parent);
  label->Left = 400;
  label->Top = top;
  label->Width = 50;
  label->Height = 15;
  label->Color = 0;
  label->Visible = false;
  label->Font = MakeFontRec("Courier New", 20, fsBold, fontColor, 204);
  label->HAlign = 2;
  label->VAlign = 0;
  label->Caption = "GLabel";
  label->AutoSize = true;
  label->ShadowOffset = 4;
  label->TextLight = 80;
  // Colours have blue in the high byte and red in the low one: 0xFF0000 is blue, and the 0xFFFF00
  // given to TitleLabel is cyan.
  label->ShadowColor = 0xFF0000;
  label->HoverColor = 0;
  label->BackGradient = true;
  label->BackLight = 100;
  label->TextDarken = 100;
  label->TextGradient = true;
  label->Init();
  return label;
}

}  // namespace

TClassChildFormEx_2069970::TClassChildFormEx_2069970(TQVMultiElementEx* container,
                                                     QWidget* parentControl,
                                                     TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  OutputForm = Add<TQVMainForm>(parentControl);
  OutputForm->Left = 0;
  OutputForm->Top = 0;
  OutputForm->Width = 300;
  OutputForm->Height = 300;
  OutputForm->Color = 0xC0C0C0;
  OutputForm->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  OutputForm->SetCaption("Flickerbox");
  OutputForm->SetBorderStyle(0);
  OutputForm->WindowState = 2;  // maximised at the first show
  OutputForm->AlphaBlend = 255;
  OutputForm->SetIcon("");  // the program's icon
  OutputForm->DragAnywhere = true;
  OutputForm->KeyPreview = true;
  OutputForm->ClientSized = false;
  OutputForm->Placement = TQVMainForm::TPlacement::CentreOnScreen;
  OutputForm->Visible = true;
  OutputForm->Init();
  Window = OutputForm;
  QWidget* form = OutputForm->Control();

  AddEdge(output_window::kPoints);

  ScreenView = Add<TQVImage>(form);
  ScreenView->Left = 0;
  ScreenView->Top = 0;
  ScreenView->Width = 300;
  ScreenView->Height = 300;
  ScreenView->Align = 5;  // the whole client area
  ScreenView->Color = 0;
  ScreenView->Font = MakeFontRec("MS Sans Serif", 8, 0, 0, 1);
  ScreenView->AutoSize = false;
  ScreenView->Stretch = false;
  ScreenView->SetSmooth(false);
  ScreenView->Init();

  WindowTools = Add<TQVWinTools>();

  FullScreenSwitch = Add<TQVSwitch>();
  FullScreenSwitch->SetDefault(0);  // on: the window starts maximised

  TileDraw = Add<TQVImg_Bmp>();
  TileDraw->X = 0;
  TileDraw->Y = 0;
  TileDraw->SetDrawSource(1);  // a window, by handle
  TileDraw->Transparent = false;
  TileDraw->TransparentColor = 0;
  TileDraw->Smooth = false;

  BlurFilter = Add<TQVPBlur>();
  BlurFilter->Radius = 10;

  NegativeFilter = Add<TQVNegative>();

  GlowFilter = Add<TQVGlow>();
  GlowFilter->Divisor = 1;
  GlowFilter->KeyColor = 0xFFFFFF;

  NegativeGate = AddGate(this);
  GlowGate = AddGate(this);
  AfterGlowHub = AddHub(this, 1);
  AfterNegativeHub = AddHub(this, 1);
  RandomFilterGate = AddGate(this);

  FilterCoin = Add<TQVRandom>();
  FilterCoin->Min = 0;
  FilterCoin->Max = 1;

  CoinHub = AddHub(this, 2);
  CoinGate = AddGate(this);
  BlurHub = AddHub(this, 1);
  DrawHub = AddHub(this, 1);
  FiltersGate = AddGate(this);

  TagDisplay = Add<TQVMultiElementEx>(form);
  TagDisplay->NoDefaultInstance = 0;
  TagDisplay->ParentScheme = this;
  TagDisplay->SetPointCounts(tag_display::kPoints);

  MovingPictures = Add<TQVMultiElementEx>(form);
  MovingPictures->NoDefaultInstance = 0;
  MovingPictures->ParentScheme = this;
  MovingPictures->SetPointCounts(moving_pictures::kPoints);

  ArtistLabel = AddTagLabel(this, form, 80, 0xFFFFFF);  // white
  TitleLabel = AddTagLabel(this, form, 30, 0xFFFF00);   // cyan

  LeftHub = AddHub(this, 2);
  TextHub = AddHub(this, 2);

  // --- Links
  // 1. Filters switch
  Connect<&TQVIndexToChanel::Route>(Edge->Inputs[output_window::kTile], FiltersGate);
  Connect<&TQVEditMultiEx::Pin>(FiltersGate->IndexPin, Edge, output_window::kFilters);
  Connect<&TQVHub::Send>(FiltersGate->OnChannel[0], DrawHub);
  Connect<&TQVIndexToChanel::Route>(FiltersGate->OnChannel[1], RandomFilterGate);
  Connect<&TQVEditMultiEx::Pin>(RandomFilterGate->IndexPin, Edge, output_window::kRandomFilter);
  // 2. Random choice
  Connect<&TQVHub::Send>(RandomFilterGate->OnChannel[0], BlurHub);
  Connect<&TQVHub::Send>(RandomFilterGate->OnChannel[1], CoinHub);
  Connect<&TQVRandom::Generate>(CoinHub->OnOut[0], FilterCoin);
  Connect<&TQVIndexToChanel::Route>(CoinHub->OnOut[1], CoinGate);
  Connect<&TQVRandom::Random>(CoinGate->IndexPin, FilterCoin);
  Connect<&TQVHub::Send>(CoinGate->OnChannel[0], DrawHub);
  Connect<&TQVHub::Send>(CoinGate->OnChannel[1], BlurHub);
  // 3. Blur
  Connect<&TQVPBlur::Blur>(BlurHub->OnOut[0], BlurFilter);
  Connect<&TQVEditMultiEx::Pin>(BlurFilter->RadiusPin, Edge, output_window::kBlurRadius);
  Connect<&TQVIndexToChanel::Route>(BlurFilter->OnResult, GlowGate);
  Connect<&TQVEditMultiEx::Pin>(GlowGate->IndexPin, Edge, output_window::kGlow);
  // 4. Glow
  Connect<&TQVHub::Send>(GlowGate->OnChannel[0], AfterGlowHub);
  Connect<&TQVGlow::Glow>(GlowGate->OnChannel[1], GlowFilter);
  Connect<&TQVHub::Send>(GlowFilter->OnResult, AfterGlowHub);
  Connect<&TQVIndexToChanel::Route>(AfterGlowHub->OnOut[0], NegativeGate);
  Connect<&TQVEditMultiEx::Pin>(NegativeGate->IndexPin, Edge, output_window::kNegative);
  // 5. Negative
  Connect<&TQVHub::Send>(NegativeGate->OnChannel[0], AfterNegativeHub);
  Connect<&TQVNegative::Invert>(NegativeGate->OnChannel[1], NegativeFilter);
  Connect<&TQVHub::Send>(NegativeFilter->OnResult, AfterNegativeHub);
  Connect<&TQVHub::Send>(AfterNegativeHub->OnOut[0], DrawHub);
  // 6. Drawing
  Connect<&TQVImg_Bmp::Draw>(DrawHub->OnOut[0], TileDraw);
  Connect<&TQVWin::Handle>(TileDraw->TargetPin, ScreenView);
  Connect<&TQVEditMultiEx::Pin>(TileDraw->XPin, Edge, output_window::kX);
  Connect<&TQVEditMultiEx::Pin>(TileDraw->YPin, Edge, output_window::kY);
  // 7. After each drawing
  Connect<&TQVMultiElementEx::Input>(TileDraw->OnDraw, MovingPictures, moving_pictures::kDrawn);
  Connect<&TQVMultiElementEx::Input>(MovingPictures->Outputs[moving_pictures::kPicturesDrawn],
                                     TagDisplay, tag_display::kSlideStep);
  Connect<&TQVEditMultiEx::Pin>(MovingPictures->Pins[moving_pictures::kPicturesOn], Edge,
                                output_window::kPictures);
  Connect<&TQVEditMultiEx::Pin>(MovingPictures->Pins[moving_pictures::kWidth], Edge,
                                output_window::kPictureWidth);
  Connect<&TQVEditMultiEx::Pin>(MovingPictures->Pins[moving_pictures::kHeight], Edge,
                                output_window::kPictureHeight);
  Connect<&TQVEditMultiEx::Pin>(MovingPictures->Pins[moving_pictures::kStep], Edge,
                                output_window::kPictureStep);
  Connect<&TQVWin::Handle>(MovingPictures->Pins[moving_pictures::kTargetHandle], ScreenView);
  Connect<&TQVWin::ActualWidth>(MovingPictures->Pins[moving_pictures::kWindowWidth], OutputForm);
  Connect<&TQVWin::ActualHeight>(MovingPictures->Pins[moving_pictures::kWindowHeight], OutputForm);
  Connect<&TQVEditMultiEx::Pin>(MovingPictures->Pins[moving_pictures::kRotation], Edge,
                                output_window::kRotation);
  // 8. Tags
  Connect<&TQVMultiElementEx::Input>(Edge->Inputs[output_window::kUserTrack], TagDisplay,
                                     tag_display::kUserTrack);
  Connect<&TQVMultiElementEx::Input>(Edge->Inputs[output_window::kStoredTrack], TagDisplay,
                                     tag_display::kStoredTrack);
  Connect<&TQVEditMultiEx::Pin>(TagDisplay->Pins[tag_display::kHideDelay], Edge,
                                output_window::kTagDelay);
  Connect<&TQVHub::Send>(TagDisplay->Outputs[tag_display::kLeft], LeftHub);
  Connect<&TQVWin::SetLeft>(LeftHub->OnOut[0], TitleLabel);
  Connect<&TQVWin::SetLeft>(LeftHub->OnOut[1], ArtistLabel);
  Connect<&TQVWin::SetVisible>(TagDisplay->Outputs[tag_display::kTitleVisible], TitleLabel);
  Connect<&TQVWin::SetVisible>(TagDisplay->Outputs[tag_display::kArtistVisible], ArtistLabel);
  Connect<&TQVHub::Send>(TagDisplay->Outputs[tag_display::kTextsChanged], TextHub);
  Connect<&TqvGLabel::SetText>(TextHub->OnOut[0], TitleLabel);
  Connect<&TqvGLabel::SetText>(TextHub->OnOut[1], ArtistLabel);
  Connect<&TQVMultiElementEx::DataOut>(TitleLabel->TextPin, TagDisplay, tag_display::kTitle);
  Connect<&TQVMultiElementEx::DataOut>(ArtistLabel->TextPin, TagDisplay, tag_display::kArtist);
  // 9. Window state
  Connect<&TQVSwitch::Toggle>(ScreenView->OnDblClick, FullScreenSwitch);
  Connect<&TQVWinTools::Maximize>(FullScreenSwitch->OnSwitchOn, WindowTools);
  Connect<&TQVWinTools::ShowNormal>(FullScreenSwitch->OnSwitchOff, WindowTools);
  Connect<&TQVWin::Handle>(WindowTools->Handle, OutputForm);
  // 10. Sizes
  Connect<&TQVWin::ActualWidth>(Edge->DataOutputs[output_window::kClientWidth], OutputForm);
  Connect<&TQVWin::ActualHeight>(Edge->DataOutputs[output_window::kClientHeight], OutputForm);
  AttachEdge(container);

  // --- Finishing steps
  OutputForm->SetUpHint(nullptr);
  ScreenView->SetUpHint(nullptr);
  ArtistLabel->SetUpHint(nullptr);
  TitleLabel->SetUpHint(nullptr);
  ExpectPinsConnected(*TagDisplay);
  ExpectPinsConnected(*MovingPictures);
  TagDisplay->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206A520>);
  MovingPictures->SetCreateScheme(&CreateSchemeOf<TClassMultiElementEx_206B0D0>);
}
