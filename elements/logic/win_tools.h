#pragma once
// TQVWinTools: shows a window, given by its integer handle, normally or
// maximised.

#include "engine/element.h"
#include "engine/link.h"

class TQVWinTools : public TElement {
 public:
  // Data pin: the window's handle.
  TLink Handle;

  // Both read the handle (pin, else the incoming value) and then show and
  // activate that window. A stale, unknown or 0 handle does nothing. Any
  // thread: the window is looked up and shown on the GUI thread, and nothing
  // happens once the event loop has ended. No output.
  void ShowNormal(TData& v);
  void Maximize(TData& v);
};
