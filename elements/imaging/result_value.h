#pragma once
// The answer of an image element's `Result` data output.

#include "engine/data.h"
#include "platform/pixels/bitmap.h"

// The element's last result as a bitmap value, or the empty value when there
// is none or it is empty.
inline void AnswerResult(TData& v, TBitmap* result) {
  if (result && !result->Empty()) MakeBitmap(v, result);
  else MakeEmpty(v);
}
