#pragma once
// TQVImg_Rotate: turns a picture by an arbitrary angle (degrees, clockwise
// on the screen) onto a background colour. The result is 24-bit.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"
#include "platform/pixels/pixel_slab.h"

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
  // happens; with reuse on, see reuse.h, the source is left as it is and
  // turned from a 24-bit copy kept while its version holds); reads the
  // angle, then the background. Angles that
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
  // different source empties it. A kept turn is handed out as the result
  // itself, not a copy; its version tells whether a receiver changed it
  // since, and then it is no longer answered from.
  struct TTurned {
    double Angle;
    uint32_t Background;
    std::unique_ptr<TBitmap> Picture;
    uint64_t Version;
    size_t Bytes;  // what it counts against the limit
  };
  TBitmap* FindTurned(const TBitmap& src, double angle, uint32_t background);
  // The source's pixels in 24 bits: the source itself, or with reuse on
  // the copy kept of its current version; null when it cannot be held.
  const TBitmap* Turnable(const TBitmap& src, bool reuse);
  // Keeps `picture` as a turn when there is room and makes it the result.
  void SetResult(std::unique_ptr<TBitmap> picture, double angle, uint32_t background, bool keep);
  // Whether a turn of `bytes` pixel bytes of the current source is kept.
  bool RoomToKeep(size_t bytes) const;
  // Sizes a new turn: in the slab's memory when it will be kept and there
  // is room, else in a block of its own, black.
  bool SizeTurn(TBitmap& turn, int32_t width, int32_t height, bool reuse);
  // Takes turn i out of the kept ones; the result stays valid.
  void DropTurn(size_t i);
  void DropTurns();

  // The result when it is no kept turn.
  std::unique_ptr<TBitmap> own_;
  // own_ or the picture of a kept turn.
  TBitmap* result_ = nullptr;
  // The version of the source the kept turns were made from (0: none).
  uint64_t turnedFrom_ = 0;
  // A source in another format, in 24 bits, and the version it was made of.
  TBitmap source24_;
  uint64_t source24Of_ = 0;
  std::vector<TTurned> turned_;
  size_t turnedBytes_ = 0;
  // Where the kept turns' pixels live (as much as they may hold).
  TPixelSlabHold slab_;
};
