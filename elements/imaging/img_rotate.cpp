#include "elements/imaging/img_rotate.h"

#include <cmath>
#include <cstring>

#include "elements/imaging/bitmap24.h"
#include "elements/imaging/reuse.h"
#include "elements/imaging/rotation.h"
#include "platform/pixels/raster.h"
#include "platform/pixels/system_colors.h"

namespace {
// What the kept rotations of one element may hold at most: the sixty turns
// of a 200 x 200 picture (about 12 MB) fit; larger pictures keep only
// their first turns, so the program's resident size stays bounded.
constexpr size_t kTurnedBytesLimit = size_t(16) << 20;

size_t PixelBytes(const TBitmap& b) { return size_t(b.Stride()) * size_t(b.Height()); }
}  // namespace

TQVImg_Rotate::TQVImg_Rotate()
    : own_(std::make_unique<TBitmap>(1, 1, pf24Bit)), result_(own_.get()) {}
TQVImg_Rotate::~TQVImg_Rotate() = default;

void TQVImg_Rotate::DropTurn(size_t i) {
  turnedBytes_ -= turned_[i].Bytes;
  if (turned_[i].Picture.get() == result_) own_ = std::move(turned_[i].Picture);
  turned_.erase(turned_.begin() + std::ptrdiff_t(i));
}

void TQVImg_Rotate::DropTurns() {
  while (!turned_.empty()) DropTurn(turned_.size() - 1);
}

// The source is known by its version, which changes with every change of
// its pixels, so a picture changed in place is never answered from them.
TBitmap* TQVImg_Rotate::FindTurned(const TBitmap& src, double angle, uint32_t background) {
  if (size_t(src.Width()) * size_t(src.Height()) * 3 > kTurnedBytesLimit / 4) {
    // Not worth keeping turns of, so nothing is kept for it; the turns of
    // the source before go too, or they could be answered for this one.
    DropTurns();
    turnedFrom_ = 0;
    return nullptr;
  }
  if (src.Version() != turnedFrom_) {
    DropTurns();
    // A block still out (the result, or a picture sharing one) would keep
    // the slab from starting again at its beginning: the new source's turns
    // take a new one.
    if (slab_ && slab_->Lent() > 0) slab_.reset();
    turnedFrom_ = src.Version();
    return nullptr;
  }
  for (size_t i = 0; i < turned_.size(); ++i) {
    const TTurned& t = turned_[i];
    if (t.Angle != angle || t.Background != background) continue;
    if (t.Picture->Version() == t.Version) return t.Picture.get();
    DropTurn(i);  // changed by a receiver
    return nullptr;
  }
  return nullptr;
}

bool TQVImg_Rotate::RoomToKeep(size_t bytes) const {
  return turnedFrom_ != 0 && turnedBytes_ + bytes <= kTurnedBytesLimit;
}

bool TQVImg_Rotate::SizeTurn(TBitmap& turn, int32_t width, int32_t height, bool reuse) {
  int32_t stride;
  const size_t bytes = TBitmap::BytesFor(width, height, pf24Bit, stride);
  if (reuse && bytes > 0 && RoomToKeep(bytes)) {
    if (!slab_) slab_ = TPixelSlab::Make(kTurnedBytesLimit);
    if (uint8_t* block = slab_ ? slab_->Lend(bytes) : nullptr)
      if (turn.SetSizeInBlock(width, height, pf24Bit, block, bytes, *slab_)) return true;
  }
  return turn.SetSize(width, height, pf24Bit);
}

void TQVImg_Rotate::SetResult(std::unique_ptr<TBitmap> picture, double angle, uint32_t background,
                              bool keep) {
  const size_t bytes = PixelBytes(*picture);
  if (keep && RoomToKeep(bytes)) {
    turnedBytes_ += bytes;
    result_ = picture.get();
    const uint64_t version = picture->Version();
    turned_.push_back(TTurned{angle, background, std::move(picture), version, bytes});
    own_.reset();
    return;
  }
  own_ = std::move(picture);
  result_ = own_.get();
}

void TQVImg_Rotate::Result(TData& v) { MakeBitmap(v, result_); }

const TBitmap* TQVImg_Rotate::Turnable(const TBitmap& src, bool reuse) {
  if (src.PixelFormat() == pf24Bit) return &src;
  if (!reuse) return nullptr;
  if (src.Version() != source24Of_) {
    source24Of_ = 0;
    if (!CopyAs24Bit(src, source24_)) return nullptr;
    source24Of_ = src.Version();
  }
  return &source24_;
}

void TQVImg_Rotate::Rotate(TData& v) {
  TBitmap* src = ReadBitmap(v, SourcePin, nullptr);
  if (!src || src->Empty()) return;
  // Turning our own result: it must outlive the kept turns it may be one of.
  if (src == result_ && src != own_.get()) {
    for (size_t i = 0; i < turned_.size(); ++i)
      if (turned_[i].Picture.get() == src) DropTurn(i);
  }
  // With reuse on, a source that is not in 24 bits is turned from a 24-bit
  // copy made once for each of its versions and is itself left as it is:
  // the turns hold the same bytes, and the kept stretch it comes from is not
  // changed under its maker every call (which would make it restore and
  // this element narrow it again, call after call). Without reuse the
  // source is converted in place. A source that cannot be held in 24 bits
  // stays as it was; its rotation could not be held either, so nothing is
  // fired and the result is kept.
  const bool reuse = ReuseEnabled();
  if (!reuse && !src->SetPixelFormat(pf24Bit)) return;
  const TBitmap* from = Turnable(*src, reuse);
  if (!from) return;
  double a = ReadReal(v, AnglePin, Angle);
  const uint32_t background =
      ResolveColor(uint32_t(ReadInteger(v, BackgroundPin, int32_t(Background))));

  // Subtracting (or adding) 360 until the angle lies in 0..360 is exact
  // step by step, so fmod gives the same angle; it also ends for angles so
  // large that the steps would never get anywhere.
  if (!std::isfinite(a)) a = 0;
  a = std::fmod(a, 360.0);
  if (a < 0) a += 360;

  if (TBitmap* kept = reuse ? FindTurned(*src, a, background) : nullptr) {
    result_ = kept;
    own_.reset();
    FireBitmap(OnResult, result_);
    return;
  }

  auto fresh = std::make_unique<TBitmap>();
  const double e = RoundHalfEven(a);
  if (e == 0 || e == 90 || e == 180 || e == 270) {
    TurnQuarters(*from, *fresh, int(e) / 90);
  } else {
    const TRotationGeometry g = RotationGeometry(from->Width(), from->Height(), a);
    if (SizeTurn(*fresh, g.Width, g.Height + 2, reuse)) {
      fresh->SetBrushColor(background);
      fresh->FillRect(fresh->Bounds());
      RotateForward24(*from, *fresh, g);
    }
  }
  SetResult(std::move(fresh), a, background, reuse);
  FireBitmap(OnResult, result_);
}
