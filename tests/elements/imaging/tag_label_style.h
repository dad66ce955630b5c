#pragma once
// The settings of the output window's two tag labels, shared by the label
// tests and the showcase program.

#include <cstdint>

#include "elements/imaging/g_label.h"

namespace tag_label {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCyan = 0xFFFF00;  // 0x00BBGGRR
constexpr uint32_t kBlue = 0xFF0000;

// Everything but the position: a 50 x 15 label on black, "Courier New" 20
// bold in `fontColor`, centred, fitted to its text, with the blue shadow 4
// pixels off and the text running from its colour down by 100 per channel.
inline void Apply(TqvGLabel& l, uint32_t fontColor) {
  l.Width = 50;
  l.Height = 15;
  l.Color = 0;
  l.Font = MakeFontRec("Courier New", 20, fsBold, fontColor, 204);
  l.HAlign = 2;
  l.VAlign = 0;
  l.Caption = "GLabel";
  l.AutoSize = true;
  l.ShadowOffset = 4;
  l.TextLight = 80;
  l.ShadowColor = kBlue;
  l.HoverColor = 0;
  l.BackGradient = true;
  l.BackLight = 100;
  l.TextDarken = 100;
  l.TextGradient = true;
}

}  // namespace tag_label
