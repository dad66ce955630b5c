#pragma once
// The root of every element kind. A scheme owns its elements through this
// base and frees them in the reverse order of their creation.

class TElement {
 public:
  TElement() = default;
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;
  virtual ~TElement() = default;

  // Quiets every source of calls from other threads that this element owns:
  // worker threads are ended and joined, device callbacks, decoders and
  // capture threads are stopped. Called on the GUI thread, with dispatch
  // off, over a whole scheme before any of its elements is freed, so no
  // chain running on another thread can reach an element that is already
  // gone. Must be idempotent; the element stays valid (a later use may start
  // its threads again). Kinds that own no threads keep this default.
  virtual void StopThreads() {}
};
