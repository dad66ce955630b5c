#include "engine/link.h"

#include <atomic>
#include <utility>
#include <vector>

namespace {
std::atomic<bool> gDispatchEnabled{false};

struct StartHandler {
  TStartProc proc;
  void* object;
};
std::vector<StartHandler> gStartHandlers;
bool gStartHandlersRan = false;
bool gRunningStartHandlers = false;

// Kinds are 8-bit: adding the flag to a value that already carries it
// clears it, which is what a double forward request amounts to.
void AddForwardFlag(TData& v) { v.Kind = static_cast<uint8_t>(v.Kind + kForwardFlag); }
}  // namespace

void Connect(TLink& link, TPointMethod method, void* target, uint16_t index) {
  link.Method = method;
  link.Target = target;
  link.Index = index;
}

void EnableDispatch() { gDispatchEnabled.store(true, std::memory_order_relaxed); }
void DisableDispatch() { gDispatchEnabled.store(false, std::memory_order_relaxed); }
bool DispatchEnabled() { return gDispatchEnabled.load(std::memory_order_relaxed); }

void FireEvent(const TLink& link, TData& v) {
  const TLink* current = &link;
  while (current && current->Method && DispatchEnabled()) {
    current->Method(current->Target, v, current->Index);
    if (!(v.Kind & kForwardFlag)) return;
    v.Kind &= static_cast<uint8_t>(~kForwardFlag);
    current = v.ForwardLink;
  }
}

void FireCopy(const TLink& link, const TData& v) {
  if (!link.Method) return;
  TData copy = v;
  FireEvent(link, copy);
}

void FireInteger(const TLink& link, int32_t i) {
  if (!link.Method) return;
  TData v;
  MakeInteger(v, i);
  FireEvent(link, v);
}

void FireReal(const TLink& link, double r) {
  if (!link.Method) return;
  TData v;
  MakeReal(v, r);
  FireEvent(link, v);
}

void FireText(const TLink& link, const std::string& s) {
  if (!link.Method) return;
  TData v;
  MakeText(v, s);
  FireEvent(link, v);
}

void FireStream(const TLink& link, TStream* ref) {
  if (!link.Method) return;
  TData v;
  MakeStream(v, ref);
  FireEvent(link, v);
}

void FireBitmap(const TLink& link, TBitmap* ref) {
  if (!link.Method) return;
  TData v;
  MakeBitmap(v, ref);
  FireEvent(link, v);
}

void FireEmpty(const TLink& link) {
  if (!link.Method) return;
  TData v;
  FireEvent(link, v);
}

void ForwardEmpty(TData& v, const TLink& link) {
  v.Kind = dtEmpty | kForwardFlag;
  v.ForwardLink = &link;
}

void ForwardInteger(TData& v, const TLink& link, int32_t i) {
  v.Kind = dtInteger | kForwardFlag;
  v.IntValue = i;
  v.Next = nullptr;
  v.ForwardLink = &link;
}

void ForwardText(TData& v, const TLink& link, std::string s) {
  v.Kind = dtText | kForwardFlag;
  v.Text = std::move(s);
  v.Next = nullptr;
  v.ForwardLink = &link;
}

void ForwardValue(TData& v, const TLink& link, const TData& src) {
  if (&v != &src) v = src;
  AddForwardFlag(v);
  v.ForwardLink = &link;
}

void ForwardSame(TData& v, const TLink& link) {
  AddForwardFlag(v);
  v.ForwardLink = &link;
}

void PullData(const TLink& link, TData& v) {
  if (!link.Method) {
    v.Kind = dtNoValue;
    return;
  }
  // While dispatch is off the value stays as the caller prepared it.
  if (DispatchEnabled()) link.Method(link.Target, v, link.Index);
}

int32_t PullInteger(const TLink& link) {
  TData v;
  if (link.Method) PullData(link, v);
  return ToInteger(v);
}

void ConsumeIncoming(TData& incoming) {
  if (incoming.Next) {
    TData next = *incoming.Next;  // copy first: Next may point into a chain we overwrite
    incoming = std::move(next);
  } else {
    incoming.Kind = dtEmpty;
  }
}

namespace {
// Step 1 of the reading rule: true when the pin is connected and answered.
bool PullPin(const TLink& pin, TData& answer) {
  if (!pin.Method) return false;
  PullData(pin, answer);
  return answer.Kind != dtNoValue;
}
}  // namespace

namespace {
// The reading rule for the scalar kinds: `convert` turns a value into the
// parameter, `isSet` says whether the default counts as given.
template <class T, class Convert, class IsSet>
T ReadScalar(TData& incoming, const TLink& pin, const T& def, Convert convert, IsSet isSet) {
  TData answer;
  if (PullPin(pin, answer)) return convert(answer);
  if (isSet(def)) return def;
  if (incoming.Kind != dtEmpty) {
    T result = convert(incoming);
    ConsumeIncoming(incoming);
    return result;
  }
  return def;
}
}  // namespace

int32_t ReadInteger(TData& incoming, const TLink& pin, int32_t def) {
  return ReadScalar(incoming, pin, def, ToInteger, [](int32_t d) { return d != 0; });
}

double ReadReal(TData& incoming, const TLink& pin, double def) {
  return ReadScalar(incoming, pin, def, ToReal, [](double d) { return d != 0.0; });
}

std::string ReadText(TData& incoming, const TLink& pin, const std::string& def) {
  return ReadScalar(incoming, pin, def, ToText, [](const std::string& d) { return !d.empty(); });
}

void ReadData(TData& incoming, const TLink& pin, const TData* def, TData& out) {
  if (pin.Method) {
    MakeEmpty(out);
    PullData(pin, out);
    out.Next = nullptr;
    if (out.Kind != dtNoValue) return;
  }
  if (def && def->Kind != dtEmpty) {
    out = *def;
    return;
  }
  out = incoming;
  out.Next = nullptr;
  ConsumeIncoming(incoming);
}

void TakeIncoming(TData& incoming, TData& out) { ReadData(incoming, TLink{}, nullptr, out); }

namespace {
template <uint8_t Kind, class T>
T* ReadReference(TData& incoming, const TLink& pin, T* def) {
  TData answer;
  if (PullPin(pin, answer)) return answer.Kind == Kind ? static_cast<T*>(answer.Ref) : nullptr;
  if (def) return def;
  if (incoming.Kind == Kind) {
    T* result = static_cast<T*>(incoming.Ref);
    ConsumeIncoming(incoming);
    return result;
  }
  return def;
}
}  // namespace

TStream* ReadStream(TData& incoming, const TLink& pin, TStream* def) {
  return ReadReference<dtStream>(incoming, pin, def);
}

TBitmap* ReadBitmapAsHanded(TData& incoming, const TLink& pin, TBitmap* def) {
  return ReadReference<dtBitmap>(incoming, pin, def);
}

TBitmap* ReadBitmap(TData& incoming, const TLink& pin, TBitmap* def) {
  TBitmap* bitmap = ReadBitmapAsHanded(incoming, pin, def);
  PrepareBitmap(bitmap);
  return bitmap;
}

TArrayAccess* ReadArray(const TLink& pin) {
  TData answer;
  if (!PullPin(pin, answer)) return nullptr;
  return ArrayOf(answer);
}

void RegisterStartHandler(TStartProc proc, void* object) {
  gStartHandlers.push_back({proc, object});
}

void UnregisterStartHandlers(void* object) {
  if (gRunningStartHandlers) {
    // Keep the indexes of the running loop valid; the list is cleared after it.
    for (StartHandler& h : gStartHandlers)
      if (h.object == object) h.proc = nullptr;
    return;
  }
  std::erase_if(gStartHandlers, [object](const StartHandler& h) { return h.object == object; });
}

void RunStartHandlers() {
  // Indexes, not iterators: a handler may create forms that register more.
  gRunningStartHandlers = true;
  for (size_t i = 0; i < gStartHandlers.size(); ++i) {
    const StartHandler handler = gStartHandlers[i];
    if (handler.proc) handler.proc(handler.object);
  }
  gRunningStartHandlers = false;
  gStartHandlers.clear();
  gStartHandlersRan = true;
}

bool StartHandlersRan() { return gStartHandlersRan; }
void SetStartHandlersRan(bool ran) { gStartHandlersRan = ran; }
