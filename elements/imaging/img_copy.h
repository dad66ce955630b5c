#pragma once
// TQVImg_Copy: cuts a rectangle out of a bitmap (CopyBitmap) or out of a
// window's surface (CopyWindow) into a new screen-format bitmap that it
// owns and fires. Parts of the rectangle outside the source come out black.

#include <array>
#include <memory>

#include "engine/element.h"
#include "engine/link.h"
#include "platform/pixels/bitmap.h"

class TQVImg_Copy : public TElement {
 public:
  TQVImg_Copy();
  ~TQVImg_Copy() override;

  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TLink HeightPin;
  TLink WidthPin;
  TLink YPin;
  TLink XPin;
  TLink SourcePin;
  TLink OnResult;

  // Source bitmap missing or empty: nothing happens, the old result stays.
  // Otherwise reads X, Y, Width, Height in that order and replaces the
  // result; a zero or negative size leaves no result and fires nothing.
  // The source may be this element's own result.
  void CopyBitmap(TData& v);
  // The same from the window whose handle the source gives (0: the whole
  // screen). A stale handle copies nothing: the result is black.
  void CopyWindow(TData& v);
  // Data output: the result, or the empty value when there is none or it
  // is empty.
  void Result(TData& v);

  const TBitmap* ResultBitmap() const { return result_.get(); }

 private:
  void ReadRect(TData& v, int32_t& x, int32_t& y, int32_t& w, int32_t& h);

  std::unique_ptr<TBitmap> result_;
  // What the result of CopyWindow was copied from: the window, the
  // rectangle and the surface's state (0: not to be reused), and the
  // result's version then.
  int32_t copiedHandle_ = 0;
  std::array<int32_t, 4> copiedRect_{};  // x, y, width, height
  uint64_t copiedVersion_ = 0;
  uint64_t resultVersion_ = 0;
};
