#include "engine/container.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/text_utils.h"

namespace {
// One frame per call that leaves an instance through its edge, living on the
// caller's stack. The chain is per thread: a worker passing through a
// container never sees, or disturbs, the main thread's frames.
struct ActiveCall {
  const TQVMultiElementEx* container;
  const TQVEditMultiEx* edge;
  const ActiveCall* previous;
};
thread_local const ActiveCall* tActiveCalls = nullptr;

class ActiveCallScope {
 public:
  ActiveCallScope(const TQVMultiElementEx* container, const TQVEditMultiEx* edge)
      : frame_{container, edge, tActiveCalls} {
    tActiveCalls = &frame_;
  }
  ~ActiveCallScope() { tActiveCalls = frame_.previous; }
  ActiveCallScope(const ActiveCallScope&) = delete;
  ActiveCallScope& operator=(const ActiveCallScope&) = delete;

 private:
  ActiveCall frame_;
};
}  // namespace

void TPointList::Overrun(size_t index) const {
  std::fprintf(stderr, "%s: %s %zu is past the end (%zu %ss)\n", owner_, kind_, index,
               links_.size(), kind_);
  std::abort();
}

TSchemeBase::~TSchemeBase() {
  // A worker still running a chain may be inside any element of the scheme
  // (dispatch off only stops it at its next link): all of them are quieted
  // before the first one goes.
  StopThreads();
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) delete *it;
}

void TSchemeBase::StopThreads() {
  for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) (*it)->StopThreads();
}

TQVEditMultiEx* TClassMultiBase::AddEdge(int inputs, int dataOutputs, const char* name) {
  Edge = Add<TQVEditMultiEx>(inputs, dataOutputs, name);
  return Edge;
}

void TClassMultiBase::AttachEdge(TQVMultiElementEx* owner) {
  Edge->Owner = owner;
  Edge->Scheme = this;
}

TQVMultiElementEx::~TQVMultiElementEx() {
  while (!Instances.empty()) {
    const size_t before = Instances.size();
    DestroyInstance(Instances.back());
    // A refused destruction (the instance is calling out right now) leaves
    // the instance alive: freeing it would pull the scheme from under the
    // running call. It is given up instead of freed.
    if (Instances.size() == before) Instances.pop_back();
  }
  Current = nullptr;
}

void TQVMultiElementEx::StopThreads() {
  for (auto it = Instances.rbegin(); it != Instances.rend(); ++it)
    if ((*it)->Scheme) (*it)->Scheme->StopThreads();
}

void TQVMultiElementEx::Input(TData& v, uint16_t index) {
  if (!Current) return;
  if (const TLink* link = Current->Inputs.At(index)) FireEvent(*link, v);
}

void TQVMultiElementEx::DataOut(TData& v, uint16_t index) {
  const TLink* link = Current ? Current->DataOutputs.At(index) : nullptr;
  if (link) PullData(*link, v);
  else v.Kind = dtNoValue;
}

void ExpectPinsConnected(const TQVMultiElementEx& container) {
#ifndef NDEBUG
  for (size_t i = 0; i < container.Pins.size(); ++i) {
    if (container.Pins.At(i)->IsConnected()) continue;
    std::fprintf(stderr, "%s: pin %zu is not connected\n", container.Pins.Owner(), i);
    std::abort();
  }
#else
  (void)container;
#endif
}

void TQVMultiElementEx::SetPointCounts(int outputs, int pins, const char* name) {
  Outputs.Resize(name, static_cast<size_t>(outputs));
  Pins.Resize(name, static_cast<size_t>(pins));
}

void TQVMultiElementEx::SetCreateScheme(TCreateSchemeProc proc) {
  CreateScheme = proc;
  if (NoDefaultInstance == 0) CreateInstance();
}

TQVEditMultiEx* TQVMultiElementEx::CreateInstance() {
  if (!CreateScheme) return nullptr;
  const bool started = StartHandlersRan();
  SetStartHandlersRan(false);
  TQVEditMultiEx* edge = CreateScheme(this, ParentControl, ParentScheme);
  if (edge) {
    Current = edge;
    Instances.push_back(edge);
  }
  if (started) RunStartHandlers();
  // RunStartHandlers sets the flag itself; restore it when it did not run.
  SetStartHandlersRan(started);
  return edge;
}

bool TQVMultiElementEx::IsCallingOut(const TQVEditMultiEx* edge) const {
  for (const ActiveCall* frame = tActiveCalls; frame; frame = frame->previous)
    if (frame->container == this && frame->edge == edge) return true;
  return false;
}

void TQVMultiElementEx::DestroyInstance(TQVEditMultiEx* edge) {
  auto it = std::find(Instances.begin(), Instances.end(), edge);
  if (it == Instances.end()) return;
  if (IsCallingOut(edge)) {
    ShowDebugMessage("Self destruction is not allowed !!!");
    return;
  }
  if (Current == edge) Current = nullptr;
  Instances.erase(it);
  // Quieted here already, not only in the scheme's base destructor, which
  // runs after the generated class's own destructor.
  edge->Scheme->StopThreads();
  // The scheme frees its elements, this edge among them.
  delete edge->Scheme;
}

void TQVEditMultiEx::Output(TData& v, uint16_t index) {
  if (!Owner) return;
  const TLink* link = Owner->Outputs.At(index);
  if (!link) return;
  ActiveCallScope scope(Owner, this);
  FireEvent(*link, v);
}

void TQVEditMultiEx::Pin(TData& v, uint16_t index) {
  const TLink* link = Owner ? Owner->Pins.At(index) : nullptr;
  if (!link) {
    v.Kind = dtNoValue;
    return;
  }
  ActiveCallScope scope(Owner, this);
  PullData(*link, v);
}
