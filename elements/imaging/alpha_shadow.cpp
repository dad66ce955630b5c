#include "elements/imaging/alpha_shadow.h"

#include <algorithm>
#include <cstring>

#include "elements/imaging/bitmap24.h"
#include "elements/imaging/gaussian_blur.h"
#include "elements/imaging/result_value.h"
#include "elements/imaging/reuse.h"
#include "platform/pixels/keyed_rows.h"
#include "platform/pixels/system_colors.h"

// The steps with bitmaps - a monochrome mask of the key colour, the source
// drawn through it, the inverted mask copied onto a work picture at (X, Y),
// the blur, the scaling by the opacity, mask AND NOT shade, the invert and
// the per-channel product - come down to one value per pixel: key pixels
// get alpha = the opacity-scaled blue of the blurred work picture where
// that picture is not black (0 without blur), picture pixels keep their
// colour with alpha 255. This file computes that directly; the tests hold
// it against the step-by-step version.

namespace {

// The pictures here follow the turned picture's box, which grows and
// shrinks with the angle: by up to twice for a square, about three times
// for a picture four times as wide as high. Their blocks are kept while at
// most this many times the size at hand, so that they settle at the
// largest turn instead of being freed and made again several times a
// frame, which scatters the allocator's free space.
constexpr unsigned kTurnedBlockFactor = 4;

}  // namespace

TQVAlphaShadow::TQVAlphaShadow() {
  // Results without a shadow are keyed pictures: readers that do not draw
  // them as they are get the picture they stand for.
  SetBitmapPreparer([](TBitmap& bitmap) { bitmap.ResolveKey(); });
}
TQVAlphaShadow::~TQVAlphaShadow() = default;

void TQVAlphaShadow::Result(TData& v) { AnswerResult(v, result_.get()); }

const TBitmap* TQVAlphaShadow::ResultBitmap() const {
  if (result_) result_->ResolveKey();
  return result_.get();
}

void TQVAlphaShadow::Make(TData& v) {
  const TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  const int32_t dx = ReadInteger(v, XPin, X);
  const int32_t dy = ReadInteger(v, YPin, Y);
  const uint32_t key = ResolveColor(uint32_t(ReadInteger(v, ColorPin, int32_t(Color))));
  const double blur = ReadReal(v, BlurPin, Blur);
  const uint32_t opacity = uint32_t(ReadInteger(v, OpacityPin, Opacity)) & 0xFF;
  if (!src || src->Empty()) return;

  const uint8_t kb = uint8_t(key >> 16), kg = uint8_t(key >> 8), kr = uint8_t(key);
  // Pixels as words (blue in the low byte) so that each one is a single
  // compare and a single store.
  const uint32_t key24 = uint32_t(kb) | uint32_t(kg) << 8 | uint32_t(kr) << 16;
  const bool shadow = blur != 0;  // NaN too: it blurs like 0 but keeps the work picture
  if (!shadow && ReuseEnabled() &&
      (src->PixelFormat() == pf24Bit || src->PixelFormat() == pf32Bit)) {
    // Without a shadow the result is the source read through its key: the
    // same picture, drawn straight from the source's pixels by the alpha
    // draw, and made only for a reader that needs it made.
    std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, src);
    fresh->ShareKeyed(*src, key24);
    result_ = std::move(fresh);
    FireBitmap(OnResult, result_.get());
    return;
  }
  // A 24-bit source is read where it is: the copy would hold the same bytes.
  const bool direct = src->PixelFormat() == pf24Bit && ReuseEnabled();
  if (!direct && !CopyAs24Bit(*src, source24_)) return;
  const TBitmap& s24 = direct ? *src : source24_;
  const int w = s24.Width(), h = s24.Height();
  auto isKey = [&](const uint8_t* p) { return p[0] == kb && p[1] == kg && p[2] == kr; };

  // Every byte of the result is written below, so the previous result
  // serves again (its block too, when the size allows) and nothing is
  // cleared first.
  std::unique_ptr<TBitmap> fresh = ResultToOverwrite(result_, src);
  fresh->SetSizeForOverwriteKeepingBlock(w, h, pf32Bit, kTurnedBlockFactor);
  if (shadow && !fresh->Empty()) {
    // The work picture: the source, with white where the picture is and
    // black where the key is, shifted by (dx, dy); what the shift does not
    // reach keeps the source's pixels.
    TBitmap& work = shade_;
    work.AssignKeepingBlock(s24, kTurnedBlockFactor);
    const int x0 = std::max(0, dx), x1 = int(std::min<int64_t>(w, int64_t(dx) + w));
    const int y0 = std::max(0, dy), y1 = int(std::min<int64_t>(h, int64_t(dy) + h));
    for (int y = y0; y < y1; ++y) {
      const uint8_t* m = s24.Row(y - dy);
      uint8_t* d = work.Row(y);
      for (int x = x0; x < x1; ++x) {
        const uint8_t v8 = isKey(Pixel24(m, x - dx)) ? 0 : 255;
        uint8_t* p = Pixel24(d, x);
        p[0] = p[1] = p[2] = v8;
      }
    }
    GaussianBlur(work, work, blur);
  }

  // The result's version changes once for all its rows, not once a row.
  uint8_t* const out32 = fresh->Bits();
  const size_t outStride = size_t(fresh->Stride());
  const TBitmap& shade = shade_;
  for (int y = 0; y < h && !fresh->Empty(); ++y) {
    const uint8_t* s = s24.Row(y);
    const uint8_t* b = shadow ? shade.Row(y) : nullptr;
    uint8_t* d = out32 + size_t(y) * outStride;
    if (!b) {
      KeyPixels(s, pf24Bit, d, w, key24);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const uint32_t p = Load24(s + size_t(x) * 3);
      uint32_t out = p | 0xFF000000u;
      if (p == key24) {
        uint32_t a = 0;
        if (b) {
          const uint8_t* q = b + size_t(x) * 3;
          if (q[0] | q[1] | q[2]) a = q[0] * opacity / 255;
        }
        out = a << 24;
      }
      std::memcpy(d + size_t(x) * 4, &out, 4);
    }
  }
  result_ = std::move(fresh);
  FireBitmap(OnResult, result_.get());
}
