#pragma once
// Turns the dispatch switch on for the life of a test and off afterwards, so
// no test leaks a live switch into the next one.

#include "engine/link.h"

class DispatchScope {
 public:
  DispatchScope() { EnableDispatch(); }
  ~DispatchScope() { DisableDispatch(); }
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};
