#pragma once
// The value that travels on every link and answers every data pin.
//
// Rules for values
// - A TData is a plain record. Copying it copies all fields: the text (a
//   std::string, so no allocation for short texts), the reference, and the
//   ForwardLink and Next pointers, which are never owned.
// - Reference kinds (stream, bitmap, array) never own what they refer to. The
//   element that hands one out keeps it and frees or replaces it later; a
//   receiver that needs it after its input returns makes its own copy.
// - Bit 7 of Kind is the forward flag (see link.h). Values reaching an input
//   point never carry it: the dispatcher clears it before every call.
// - dtNoValue is only ever the answer of a pull that found nobody.
// - Nothing here is synchronised. A value lives on the stack of the thread
//   that fires it.

#include <cstdint>
#include <string>

class TStream;
class TBitmap;
struct TArrayAccess;
struct TLink;

enum TDataKind : uint8_t {
  dtEmpty = 0,
  dtInteger = 1,
  dtText = 2,
  dtReal = 7,
  dtStream = 10,
  dtBitmap = 11,
  dtArray = 13,
  dtNoValue = 21,
};

constexpr uint8_t kForwardFlag = 0x80;

struct TData {
  uint8_t Kind = dtEmpty;
  int32_t IntValue = 0;
  // The object behind a stream, bitmap or array value; which one Kind says.
  // Kept apart from IntValue so that references never pass through integers.
  void* Ref = nullptr;
  std::string Text;
  double RealValue = 0.0;
  const TLink* ForwardLink = nullptr;
  TData* Next = nullptr;
};

// Construction. Each sets the kind and payload and clears ForwardLink and Next.
void MakeEmpty(TData& v);
void MakeInteger(TData& v, int32_t i);
void MakeReal(TData& v, double r);
void MakeText(TData& v, std::string s);
void MakeStream(TData& v, TStream* ref);
void MakeBitmap(TData& v, TBitmap* ref);
void MakeArray(TData& v, TArrayAccess* ref);
// Copies src into dst, then clears dst's ForwardLink and Next.
void AssignValue(TData& dst, const TData& src);

inline TData IntegerValue(int32_t i) {
  TData v;
  v.Kind = dtInteger;
  v.IntValue = i;
  return v;
}
inline TData RealValueOf(double r) {
  TData v;
  v.Kind = dtReal;
  v.RealValue = r;
  return v;
}
inline TData TextValue(std::string s) {
  TData v;
  v.Kind = dtText;
  v.Text = std::move(s);
  return v;
}

// Queries.
inline uint8_t KindOf(const TData& v) { return v.Kind; }
inline bool IsInteger(const TData& v) { return v.Kind == dtInteger; }
inline bool IsEmptyValue(const TData& v) { return v.Kind == dtEmpty; }
// False only for the integer 0; empty, the text "0" and the real 0.0 are true.
bool IsTruthy(const TData& v);

// The typed references; null when the kind does not match.
TStream* StreamOf(const TData& v);
// A bitmap may be handed in a form only some readers take as it is (a
// keyed picture: see platform/pixels/bitmap.h). BitmapOf, ReadBitmap and
// the rest of the reading rule make it ready for every other reader first,
// with what the elements that hand such bitmaps register here (once, from
// any thread); BitmapAsHanded and ReadBitmapAsHanded give it as it is.
TBitmap* BitmapOf(const TData& v);
TBitmap* BitmapAsHanded(const TData& v);
using TBitmapPreparer = void (*)(TBitmap& bitmap);
void SetBitmapPreparer(TBitmapPreparer prepare);
void PrepareBitmap(TBitmap* bitmap);
TArrayAccess* ArrayOf(const TData& v);

// Conversions (see convert.h for the text and real rules they follow).
int32_t ToInteger(const TData& v);
double ToReal(const TData& v);
std::string ToText(const TData& v);
// Integer as is, real rounded, text parsed when it is non-empty and either
// parses to non-zero or begins with "0"; -1 for everything else.
int32_t ToIntegerOrMinusOne(const TData& v);

// The record behind an array value: four (procedure, object) pairs. Only Get
// and Count are ever supplied; the two write operations stay no-ops.
struct TArrayAccess {
  using WriteProc = void (*)(void* self, TData& index, TData& value);
  using GetProc = bool (*)(void* self, const TData& index, TData& out);
  using CountProc = int32_t (*)(void* self);

  WriteProc FirstWrite;
  void* FirstWriteSelf;
  GetProc Get;
  void* GetSelf;
  CountProc Count;
  void* CountSelf;
  WriteProc SecondWrite;
  void* SecondWriteSelf;

  bool CallGet(const TData& index, TData& out) const { return Get && Get(GetSelf, index, out); }
  int32_t CallCount() const { return Count ? Count(CountSelf) : 0; }
};

// Fills an array record; a null write operation becomes a no-op. The caller
// owns the record (the producing element keeps it as a member).
TArrayAccess MakeArrayAccess(TArrayAccess::WriteProc first, void* firstSelf,
                             TArrayAccess::GetProc get, void* getSelf,
                             TArrayAccess::CountProc count, void* countSelf,
                             TArrayAccess::WriteProc fourth, void* fourthSelf);

// The font description handed to window elements.
struct TFontRec {
  std::string Name;
  uint8_t Size = 0;    // points
  uint8_t Style = 0;   // 1 bold, 2 italic, 4 underline, 8 strikeout
  uint32_t Color = 0;  // 0x00BBGGRR, or 0xFF0000nn for a system colour
  uint8_t Charset = 0;
};

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

TFontRec MakeFontRec(std::string name, uint8_t size, uint8_t style, uint32_t color,
                     uint8_t charset);
