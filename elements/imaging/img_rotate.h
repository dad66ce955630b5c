#pragma once
// TQVImg_Rotate: turns a picture by an arbitrary angle (degrees, clockwise
// on the screen) onto a background colour. The result is 24-bit.

#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/bitmap.h"

class TQVImg_Rotate : public TElement {
 public:
  TQVImg_Rotate();
  ~TQVImg_Rotate() override;

  // Default angle in degrees.
  double Angle = 0;
  // Colour of the corners the rotated picture does not cover (0x00BBGGRR or
  // a system colour).
  uint32_t Background = 0;
  TLink SourcePin;
  TLink AnglePin;
  TLink BackgroundPin;
  TLink OnResult;

  // Reads the source (missing or empty: nothing happens) and converts it to
  // 24 bits in place (one too large for 24 bits stays as it was and nothing
  // happens); reads the angle, then the background. Angles that
  // round to 0, 90, 180 or 270 (after bringing them into 0..360) are exact
  // quarter turns; any other angle maps every pixel forward onto a filled
  // background two rows higher than the computed size. An angle that is
  // infinite or not a number turns by 0. Fires the new result; the source
  // may be this element's own result.
  void Rotate(TData& v);

  // Data output: the current result (a 1 x 1 black 24-bit bitmap before the
  // first rotation).
  void Result(TData& v);
  const TBitmap& ResultBitmap() const { return *result_; }

 private:
  // Rotations already made of one source picture, kept while the source's
  // bytes stay the same: the moving pictures turn the same stretched
  // picture by a few dozen angles over and over. Bounded in bytes; a
  // different source empties it.
  struct TTurned {
    double Angle;
    uint32_t Background;
    TBitmap Picture;
  };
  const TBitmap* FindTurned(const TBitmap& src, double angle, uint32_t background);
  void KeepTurned(double angle, uint32_t background, const TBitmap& picture);

  std::unique_ptr<TBitmap> result_;
  TBitmap turnedFrom_;
  std::vector<TTurned> turned_;
  size_t turnedBytes_ = 0;
};
