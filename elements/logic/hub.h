#pragma once
// TQVHub: one input fanned out to several outputs in a fixed order.

#include <cstdint>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"

class TQVHub : public TElement {
 public:
  uint8_t OutCount = 0;
  // Every input point of the hub is the same Send; the count is only kept.
  uint8_t InCount = 0;
  // OnOut0, OnOut1, ... Sized by SetOutCount; link them only after that.
  std::vector<TLink> OnOut;

  // Stores the count and resizes the outputs; new slots are unconnected.
  void SetOutCount(uint8_t count);

  // Fires a fresh copy of the incoming value on every output in slot order:
  // each output sees the value as it came in, whatever earlier receivers did
  // with theirs, and the chain behind OnOut0 ends before OnOut1 starts.
  void Send(TData& v);
};
