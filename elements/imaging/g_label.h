#pragma once
// TqvGLabel: one line of text shown as a picture. A background (plain or a
// two-colour gradient), a shadow copy of the text, and the text itself,
// whose pixels of exactly the drawn colour are recoloured with a gradient.
//
// Contract
// - The label renders into its own 32-bit picture only when its text, its
//   size or its hover state changes; painting the window copies that picture
//   and nothing else. Moving the label (SetLeft, every frame of the tag
//   slide) never renders.
// - Pictures are owned by the label and replaced at every render.
// - The label publishes its picture and place as an overlay of the surface
//   window beneath it (window_overlays.h): a recording of that window shows
//   the label where the screen does.
// - Threads: GUI thread only, like every window element.

#include <QFont>
#include <QWidget>

#include <cstdint>
#include <string>

#include "engine/win/win_element.h"
#include "platform/pixels/bitmap.h"

// The colour helpers of the label, on plain 0x00BBGGRR colours (system
// colours are resolved first).
// Each channel v becomes (v * 100 + (255 - v) * p) / 100, at most 255.
uint32_t LightenColor(uint32_t color, int32_t p);
// Each channel v becomes max(0, v - d).
uint32_t DarkenColor(uint32_t color, int32_t d);

class TqvGLabel : public TQVWin {
 public:
  explicit TqvGLabel(QWidget* parent);
  ~TqvGLabel() override;

  // --- Properties, stored by the scheme before Init
  uint8_t HAlign = 0;     // 0 left, 1 right, 2 centre
  uint8_t VAlign = 0;     // 0 centre, 1 top, 2 bottom
  std::string Caption;    // empty becomes one space
  bool AutoSize = false;  // fit the control to the text at every render
  int32_t ShadowOffset = 0;
  int32_t TextLight = 0;  // the gradient starts at the text colour lightened by 100 - TextLight %
  uint32_t ShadowColor = 0;
  uint32_t HoverColor = 0;  // not 0: the text colour while the mouse is over
  bool TextGradientReverse = false;
  bool TextGradientHorizontal = false;
  bool HoverUnderline = false;
  bool BackGradient = false;
  bool BackGradientReverse = false;
  bool BackGradientHorizontal = false;
  int32_t BackLight = 0;
  int32_t TextDarken = 0;  // clamped to 0..250
  bool TextGradient = false;
  bool PerLetter = false;  // horizontal text gradient restarts at every character
  bool Antialias = false;

  // --- Points
  // Caption := the Text pin's answer, else the incoming value; an empty text
  // becomes one space. Renders.
  void SetText(TData& v);
  TLink TextPin;
  // Empty value, when the left button is pressed and released on the label.
  TLink OnClick;

  void Init() override;

  // What the window shows; empty before Init.
  const TBitmap& Picture() const { return picture_; }
  // The current text colour (0x00BBGGRR): the font colour, or HoverColor
  // while hovered.
  uint32_t TextColor() const { return text_color_; }
  // The colour the text is drawn in before the gradient recolours it.
  uint32_t DrawnColor() const;

 protected:
  void MouseEnter() override;
  void MouseLeave() override;
  bool HandleMessage(QObject* watched, QEvent* event) override;

 private:
  class View;

  void Render();
  void RenderTextGradient(const QString& text, int32_t tw, int32_t th, int32_t rw, int32_t rh);
  void Recolour(uint32_t drawn, int32_t tx, int32_t ty);
  // Tells the surface window beneath the label (window_overlays.h) where
  // the label is, whether it shows and, with `picture`, what it shows, so
  // that a recording of that window sees the label as a person does.
  void PublishPlace(bool picture);

  View* view_;
  QFont font_;
  uint32_t text_color_ = 0;
  bool initialised_ = false;  // nothing renders before Init
  bool hover_handling_ = false;
  bool rendering_ = false;
  bool pressed_ = false;
  TBitmap picture_;
  TBitmap strip_;
};
