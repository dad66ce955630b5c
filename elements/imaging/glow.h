#pragma once
// TQVGlow: brightens every pixel by the average darkness of its 5 x 5
// neighbourhood divided by Divisor. The result is 24-bit.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVGlow : public TElement {
 public:
  TQVGlow();
  ~TQVGlow() override;

  // Divides the neighbourhood darkness before it is added. 0 adds nothing
  // (the result is the unchanged 24-bit copy); a negative divisor darkens,
  // down to 0.
  int32_t Divisor = 0;
  // Pixels of exactly this colour count as having no darkness (0x00BBGGRR,
  // system colours allowed).
  uint32_t KeyColor = 0;
  TLink SourcePin;
  TLink OnResult;

  // Reads the source (missing or empty: nothing happens), filters a 24-bit
  // copy of it into the result (one bitmap, reused) and fires the result.
  // The source may be the result itself.
  void Glow(TData& v);

  // The result; null before the first call.
  const TBitmap* Result() const { return result_.get(); }

 private:
  // Working rows of one band of rows, kept so that a glow per tile
  // allocates nothing.
  struct TBandRows {
    std::vector<int32_t> ColumnSums;
    std::vector<uint8_t> Averages;
  };
  void Brighten(TBitmap& res);
  void GlowRows(int w, int h, int first, int end, TBandRows& rows);

  std::unique_ptr<TBitmap> result_;
  std::vector<uint8_t> dark_;   // the darkness of every pixel
  std::vector<uint8_t*> rows_;  // the result's rows
  std::vector<TBandRows> bands_;
};
