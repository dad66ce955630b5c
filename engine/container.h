#pragma once
// Schemes and sub-scheme containers.
//
// A scheme owns its elements (TSchemeBase::Add) and frees them in the reverse
// order of their creation. A container element (TQVMultiElementEx) sits in an
// outer scheme with numbered inputs, outputs, data outputs and data pins and
// owns one instance of an inner scheme (a TClassMultiBase), which reaches the
// outside only through its edge element (TQVEditMultiEx).
//
// Building a scheme has three phases: every element with its properties
// (window elements run Init at once), then every link, then the finishing
// steps, in which each container creates its instance (SetCreateScheme) - so
// inner schemes are built only after every link of the outer one exists.
//
// Threads: everything here runs on the main thread except calls that pass
// through an edge; those keep their "active call" frames on the calling
// thread's own chain, so a worker thread and the main thread can be inside
// one container at once. Threads that elements own are quieted
// (StopThreads) before a scheme frees anything.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"

class QWidget;
class TQVWin;
class TQVEditMultiEx;
class TQVMultiElementEx;

// A container's or an edge's numbered points (inputs, outputs, data pins,
// data outputs). Indexing one past the end while a scheme is wired is a
// wiring mistake, so debug builds stop there with the owner, the kind of
// point and the index instead of writing past the end.
class TPointList {
 public:
  TPointList(const char* owner, const char* kind, size_t count = 0)
      : owner_(owner), kind_(kind), links_(count) {}

  TLink& operator[](size_t index) {
#ifndef NDEBUG
    if (index >= links_.size()) Overrun(index);
#endif
    return links_[index];
  }
  // The point, or null past the end: a call through a missing point answers
  // nothing, as an unconnected one does.
  const TLink* At(size_t index) const { return index < links_.size() ? &links_[index] : nullptr; }
  size_t size() const { return links_.size(); }
  void Resize(const char* owner, size_t count) {
    owner_ = owner;
    links_.assign(count, TLink{});
  }
  const char* Owner() const { return owner_; }

 private:
  [[noreturn]] void Overrun(size_t index) const;

  const char* owner_;
  const char* kind_;
  std::vector<TLink> links_;
};

// What a container and its instances' edge are sized with, and the name
// wiring messages give them; each scheme's header holds its container's.
struct TPointCounts {
  const char* Name;
  int Inputs;
  int Outputs;
  int Pins;
  int DataOutputs;
};

class TSchemeBase {
 public:
  TSchemeBase() = default;
  TSchemeBase(const TSchemeBase&) = delete;
  TSchemeBase& operator=(const TSchemeBase&) = delete;
  // Quiets every thread first (StopThreads), then frees the elements
  // last-created first, so that no worker is inside an element as it goes.
  virtual ~TSchemeBase();

  // Runs StopThreads on every element, last-created first; containers pass
  // it into their instances, depth first. When it returns, no thread other
  // than the caller's runs inside this scheme (for elements that keep the
  // contract of TElement::StopThreads). GUI thread, with dispatch off, so
  // that the chains still running end at their next link instead of
  // starting new work. Idempotent: the program entry runs it over the root
  // scheme before destroying it, and the destructor runs it again.
  void StopThreads();

  // Creates an element owned by this scheme.
  template <class T, class... Args>
  T* Add(Args&&... args) {
    T* element = new T(std::forward<Args>(args)...);
    elements_.push_back(element);
    return element;
  }

 private:
  std::vector<TElement*> elements_;
};

// The base of every generated sub-scheme class.
class TClassMultiBase : public TSchemeBase {
 public:
  TQVWin* Window = nullptr;  // its form or panel; null for other sub-schemes
  TQVEditMultiEx* Edge = nullptr;

 protected:
  // Phase 1 helper: creates the edge with its input and data-output counts;
  // `name` says which scheme it is in wiring messages.
  TQVEditMultiEx* AddEdge(int inputs, int dataOutputs, const char* name = "scheme");
  TQVEditMultiEx* AddEdge(const TPointCounts& points) {
    return AddEdge(points.Inputs, points.DataOutputs, points.Name);
  }
  // Phase 2 helper: ties the edge to its container and to this instance.
  void AttachEdge(TQVMultiElementEx* owner);
};

// Given the container, the parent control and the outer scheme, builds one
// instance of an inner scheme and answers its edge.
using TCreateSchemeProc = TQVEditMultiEx* (*)(TQVMultiElementEx* container, QWidget* parentControl,
                                              TSchemeBase* parentScheme);

class TQVMultiElementEx : public TElement {
 public:
  explicit TQVMultiElementEx(QWidget* parentControl) : ParentControl(parentControl) {}
  // Destroys the instances, last created first.
  ~TQVMultiElementEx() override;

  // Quiets the threads of every instance's scheme, last created first.
  void StopThreads() override;

  // --- Points seen from the outer scheme
  // Input N: passes the caller's own record to the current instance's input N.
  void Input(TData& v, uint16_t index);
  // Data output N: answered by the current instance's data output N.
  void DataOut(TData& v, uint16_t index);

  // Sizes the numbered outputs and pins (phase 1); `name` says which
  // container it is in wiring messages.
  void SetPointCounts(int outputs, int pins, const char* name = "container");
  void SetPointCounts(const TPointCounts& points) {
    SetPointCounts(points.Outputs, points.Pins, points.Name);
  }
  // Stores the callback and, unless NoDefaultInstance is set, creates the
  // instance now (phase 3).
  void SetCreateScheme(TCreateSchemeProc proc);
  // Creates one more instance and makes it current. Start handlers of forms
  // inside it run at once when the program has already started.
  TQVEditMultiEx* CreateInstance();
  // Refused (with the debug message box) while the instance is calling out
  // through this container on the asking thread. The instance's threads are
  // stopped before any of its elements is freed.
  void DestroyInstance(TQVEditMultiEx* edge);

  TQVEditMultiEx* Current = nullptr;
  TCreateSchemeProc CreateScheme = nullptr;
  std::vector<TQVEditMultiEx*> Instances;
  QWidget* ParentControl = nullptr;
  uint8_t NoDefaultInstance = 0;
  TPointList Outputs{"container", "output"};
  TPointList Pins{"container", "pin"};
  TSchemeBase* ParentScheme = nullptr;

  // Whether `edge` is calling out through this container on this thread.
  bool IsCallingOut(const TQVEditMultiEx* edge) const;
};

class TQVEditMultiEx : public TElement {
 public:
  TQVEditMultiEx(int inputs, int dataOutputs, const char* name = "scheme")
      : Inputs(name, "input", static_cast<size_t>(inputs)),
        DataOutputs(name, "data output", static_cast<size_t>(dataOutputs)) {}

  // --- Points used as link targets by inner elements
  // Fires the container's output N.
  void Output(TData& v, uint16_t index);
  // Answers by pulling the container's pin N.
  void Pin(TData& v, uint16_t index);

  TQVMultiElementEx* Owner = nullptr;
  // The instance this edge belongs to; freed by the container, which also
  // frees this edge with it.
  TClassMultiBase* Scheme = nullptr;
  TPointList Inputs;
  TPointList DataOutputs;
};

// For a scheme whose containers take every pin from outside: a debug build
// stops naming the container and the first pin no link fills, as a pin left
// unconnected would otherwise answer no value without a word. Called once
// the scheme's links are made; does nothing in a release build.
void ExpectPinsConnected(const TQVMultiElementEx& container);

// Builds an instance of a generated sub-scheme class S whose constructor
// takes (container, parent control, outer scheme) and sets its Edge.
template <class S>
TQVEditMultiEx* CreateSchemeOf(TQVMultiElementEx* container, QWidget* parentControl,
                               TSchemeBase* parentScheme) {
  auto* scheme = new S(container, parentControl, parentScheme);
  return scheme->Edge;
}
