#include "engine/data.h"

#include <atomic>

#include "engine/convert.h"

namespace {
void ClearLinks(TData& v) {
  v.ForwardLink = nullptr;
  v.Next = nullptr;
}

void MakeReference(TData& v, uint8_t kind, void* ref) {
  v.Kind = kind;
  v.Ref = ref;
  ClearLinks(v);
}

void NoWrite(void*, TData&, TData&) {}
}  // namespace

void MakeEmpty(TData& v) {
  v.Kind = dtEmpty;
  ClearLinks(v);
}

void MakeInteger(TData& v, int32_t i) {
  v.Kind = dtInteger;
  v.IntValue = i;
  ClearLinks(v);
}

void MakeReal(TData& v, double r) {
  v.Kind = dtReal;
  v.RealValue = r;
  ClearLinks(v);
}

void MakeText(TData& v, std::string s) {
  v.Kind = dtText;
  v.Text = std::move(s);
  ClearLinks(v);
}

void MakeStream(TData& v, TStream* ref) { MakeReference(v, dtStream, ref); }
void MakeBitmap(TData& v, TBitmap* ref) { MakeReference(v, dtBitmap, ref); }
void MakeArray(TData& v, TArrayAccess* ref) { MakeReference(v, dtArray, ref); }

void AssignValue(TData& dst, const TData& src) {
  if (&dst != &src) dst = src;
  ClearLinks(dst);
}

bool IsTruthy(const TData& v) { return !(v.Kind == dtInteger && v.IntValue == 0); }

TStream* StreamOf(const TData& v) {
  return v.Kind == dtStream ? static_cast<TStream*>(v.Ref) : nullptr;
}
namespace {
std::atomic<TBitmapPreparer> gBitmapPreparer{nullptr};
}  // namespace

void SetBitmapPreparer(TBitmapPreparer prepare) { gBitmapPreparer.store(prepare); }

void PrepareBitmap(TBitmap* bitmap) {
  if (!bitmap) return;
  if (const TBitmapPreparer prepare = gBitmapPreparer.load(std::memory_order_acquire))
    prepare(*bitmap);
}

TBitmap* BitmapAsHanded(const TData& v) {
  return v.Kind == dtBitmap ? static_cast<TBitmap*>(v.Ref) : nullptr;
}

TBitmap* BitmapOf(const TData& v) {
  TBitmap* bitmap = BitmapAsHanded(v);
  PrepareBitmap(bitmap);
  return bitmap;
}
TArrayAccess* ArrayOf(const TData& v) {
  return v.Kind == dtArray ? static_cast<TArrayAccess*>(v.Ref) : nullptr;
}

int32_t ToInteger(const TData& v) {
  switch (v.Kind) {
    case dtInteger: return v.IntValue;
    case dtText: return ParseInteger(v.Text);
    case dtReal: return RoundHalfEven(v.RealValue);
    default: return 0;
  }
}

double ToReal(const TData& v) {
  switch (v.Kind) {
    case dtInteger: return v.IntValue;
    case dtText: return ParseReal(v.Text);
    case dtReal: return v.RealValue;
    default: return 0.0;
  }
}

std::string ToText(const TData& v) {
  switch (v.Kind) {
    case dtInteger: return IntegerToText(v.IntValue);
    case dtText: return v.Text;
    case dtReal: return RealToText(v.RealValue);
    default: return {};
  }
}

int32_t ToIntegerOrMinusOne(const TData& v) {
  switch (v.Kind) {
    case dtInteger: return v.IntValue;
    case dtReal: return RoundHalfEven(v.RealValue);
    case dtText: {
      if (v.Text.empty()) return -1;
      const int32_t parsed = ParseInteger(v.Text);
      return (parsed != 0 || v.Text[0] == '0') ? parsed : -1;
    }
    default: return -1;
  }
}

TArrayAccess MakeArrayAccess(TArrayAccess::WriteProc first, void* firstSelf,
                             TArrayAccess::GetProc get, void* getSelf,
                             TArrayAccess::CountProc count, void* countSelf,
                             TArrayAccess::WriteProc fourth, void* fourthSelf) {
  TArrayAccess a{};
  a.FirstWrite = first ? first : &NoWrite;
  a.FirstWriteSelf = firstSelf;
  a.Get = get;
  a.GetSelf = getSelf;
  a.Count = count;
  a.CountSelf = countSelf;
  a.SecondWrite = fourth ? fourth : &NoWrite;
  a.SecondWriteSelf = fourthSelf;
  return a;
}

TFontRec MakeFontRec(std::string name, uint8_t size, uint8_t style, uint32_t color,
                     uint8_t charset) {
  return TFontRec{std::move(name), size, style, color, charset};
}
