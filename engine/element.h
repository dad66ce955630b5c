#pragma once
// The root of every element kind. A scheme owns its elements through this
// base and frees them in the reverse order of their creation.

class TElement {
 public:
  TElement() = default;
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;
  virtual ~TElement() = default;
};
