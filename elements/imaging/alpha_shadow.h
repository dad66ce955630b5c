#pragma once
// TQVAlphaShadow: turns a picture whose background is one key colour into a
// 32-bit picture with premultiplied alpha: the key colour fully
// transparent, the picture opaque and, when Blur is not 0, a soft shadow of
// the picture's outline offset by (X, Y) under the transparent part.

#include <cstdint>
#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVAlphaShadow : public TElement {
 public:
  TQVAlphaShadow();
  ~TQVAlphaShadow() override;

  // Shadow offset in pixels.
  int32_t X = 0;
  int32_t Y = 0;
  // Key colour: source pixels of exactly this colour are background.
  uint32_t Color = 0;
  // Blur radius of the shadow; 0 = no shadow.
  double Blur = 0;
  // Shadow density 0..255 (low 8 bits used).
  int32_t Opacity = 0;
  TLink SourcePin;
  TLink XPin;
  TLink YPin;
  TLink ColorPin;
  TLink BlurPin;
  TLink OpacityPin;
  TLink OnResult;

  // Reads source, X, Y, colour, blur, opacity in this order; a missing or
  // empty source stops there. Builds a new result, frees the old one and
  // fires the new one: picture pixels keep their colour with alpha 255,
  // key-coloured pixels become black with alpha 0, or with the shadow's
  // density where the blurred outline reaches them. With Blur on, blocks on
  // the blur's worker threads. The source may be this element's own result.
  void Make(TData& v);

  // Data output: the result, or the empty value before the first result.
  // Without a shadow (and with reuse on, see reuse.h) the result is a keyed
  // picture sharing the source's pixels (see TBitmap::ShareKeyed): the alpha
  // draw takes it as it is, every other reader gets the 32-bit picture.
  void Result(TData& v);
  // The result as the 32-bit picture, made now if it is a keyed one.
  const TBitmap* ResultBitmap() const;

 private:
  std::unique_ptr<TBitmap> result_;
  // Working pictures, kept so that repeated calls allocate nothing new.
  TBitmap source24_;
  TBitmap shade_;
};
