#pragma once
// Links, firing, pulling and the parameter-reading rule.
//
// Rules for links
// - A TLink joins one source point to one target point: the target's point
//   operation, the target object and a 16-bit index that tells numbered
//   points apart. An empty Method means "not connected": firing through it
//   does nothing, pulling through it answers dtNoValue. Fan-out is the job of
//   hub elements, never of a link.
// - Links are filled only while a scheme is being built (Connect), before the
//   dispatch switch is turned on, and never change afterwards.
// - Every point operation has one shape: (target, value, index). An input
//   point reads the value and may rewrite it; a data provider writes its
//   answer into it. Bind a member function with Connect<&Kind::Point>(...):
//   the link then costs one indirect call and allocates nothing.
//   GCC emits these bindings as weak symbols even for classes in anonymous
//   namespaces, so two same-named helper classes in one program (test
//   files!) would share one binding: give such classes distinct names or a
//   named namespace.
//
// Rules for firing and forwarding
// - Firing is a plain nested call: the whole downstream chain runs, depth
//   first, before the next statement of the firing element.
// - An input operation may end by forwarding: it rewrites the value into what
//   it wants to send, sets the forward flag and names its output link in
//   ForwardLink. The dispatcher fires that output after the operation has
//   returned, so the chain does not grow deeper.
// - All firing and all pulling through a connected link pass one switch. It
//   is off at process start (schemes are built in silence), turned on by the
//   program entry and off again when the main form's close is accepted.
//
// Threads: nothing here takes a lock. A firing runs on the thread that starts
// it. The dispatch switch and the start-handler list are changed only on the
// main thread; the switch is atomic because worker threads read it.

#include <cstdint>
#include <type_traits>

#include "engine/data.h"

using TPointMethod = void (*)(void* target, TData& v, uint16_t index);

struct TLink {
  TPointMethod Method = nullptr;
  void* Target = nullptr;
  uint16_t Index = 0;

  bool IsConnected() const { return Method != nullptr; }
};

namespace link_detail {
template <class>
struct MemberOf;
template <class C>
struct MemberOf<void (C::*)(TData&, uint16_t)> {
  using Class = C;
};
template <class C>
struct MemberOf<void (C::*)(TData&)> {
  using Class = C;
};

template <auto Member>
void Thunk(void* target, TData& v, uint16_t index) {
  using C = typename MemberOf<decltype(Member)>::Class;
  if constexpr (std::is_invocable_v<decltype(Member), C*, TData&, uint16_t>)
    (static_cast<C*>(target)->*Member)(v, index);
  else (static_cast<C*>(target)->*Member)(v);
}
}  // namespace link_detail

// The point operation of a member function `void Kind::Point(TData&[, uint16_t])`.
template <auto Member>
inline constexpr TPointMethod PointOf = &link_detail::Thunk<Member>;

void Connect(TLink& link, TPointMethod method, void* target, uint16_t index = 0);

// Connect<&THub::Send>(timer->OnTimer, hub) joins an output (or data pin) to
// a member point of `target`. The pointer is converted to the class that
// declares the member before it is stored, so the thunk's cast is exact.
template <auto Member>
void Connect(TLink& link, typename link_detail::MemberOf<decltype(Member)>::Class* target,
             uint16_t index = 0) {
  Connect(link, PointOf<Member>, static_cast<void*>(target), index);
}

// --- Dispatch switch -------------------------------------------------------
void EnableDispatch();
void DisableDispatch();
bool DispatchEnabled();

// --- Firing an output point --------------------------------------------------
// Fires the caller's own record: whatever the targets do to it is seen by the
// caller afterwards.
void FireEvent(const TLink& link, TData& v);
// The other fire operations pass a temporary.
void FireCopy(const TLink& link, const TData& v);
void FireInteger(const TLink& link, int32_t i);
void FireReal(const TLink& link, double r);
void FireText(const TLink& link, const std::string& s);
void FireStream(const TLink& link, TStream* ref);
void FireBitmap(const TLink& link, TBitmap* ref);
void FireEmpty(const TLink& link);

// --- Forward requests: the last act of an input operation -------------------
void ForwardEmpty(TData& v, const TLink& link);
void ForwardInteger(TData& v, const TLink& link, int32_t i);
void ForwardText(TData& v, const TLink& link, std::string s);
// Copies src into v first; src may be v itself.
void ForwardValue(TData& v, const TLink& link, const TData& src);
void ForwardSame(TData& v, const TLink& link);

// --- Pulling -------------------------------------------------------------------
// An empty link sets v.Kind to dtNoValue and leaves the rest of v alone.
void PullData(const TLink& link, TData& v);
// Starts from an empty value; an empty link gives 0.
int32_t PullInteger(const TLink& link);

// --- Reading a parameter -------------------------------------------------------
// Every element takes each parameter in this order: the pin's answer when the
// pin is connected and answers (anything but dtNoValue, even 0 or empty text);
// else the default when it is set (non-zero, non-empty, non-null); else the
// incoming value, which is then consumed (replaced by *Next, or emptied);
// else the default itself.
int32_t ReadInteger(TData& incoming, const TLink& pin, int32_t def);
double ReadReal(TData& incoming, const TLink& pin, double def);
std::string ReadText(TData& incoming, const TLink& pin, const std::string& def);
// The pin's answer is kept whatever its kind; `def` may be null.
void ReadData(TData& incoming, const TLink& pin, const TData* def, TData& out);
void TakeIncoming(TData& incoming, TData& out);
// A pin answering another kind gives null with no fall-back; an incoming
// value of another kind is left alone and the default returned.
TStream* ReadStream(TData& incoming, const TLink& pin, TStream* def);
TBitmap* ReadBitmap(TData& incoming, const TLink& pin, TBitmap* def);
// ReadBitmap for a reader that takes every form a bitmap is handed in
// (see BitmapAsHanded in data.h).
TBitmap* ReadBitmapAsHanded(TData& incoming, const TLink& pin, TBitmap* def);
TArrayAccess* ReadArray(const TLink& pin);

// Replaces `incoming` by a copy of *incoming.Next, or makes it empty.
void ConsumeIncoming(TData& incoming);

// --- Start handlers -------------------------------------------------------------
using TStartProc = void (*)(void* object);
void RegisterStartHandler(TStartProc proc, void* object);
// Drops every registration of `object`; a form freed before the program
// started must not be called later.
void UnregisterStartHandlers(void* object);
// Calls every pair in registration order (handlers registered meanwhile run
// too), empties the list and sets the ran flag.
void RunStartHandlers();
bool StartHandlersRan();
void SetStartHandlersRan(bool ran);
