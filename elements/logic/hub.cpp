#include "elements/logic/hub.h"

void TQVHub::SetOutCount(uint8_t count) {
  OutCount = count;
  OnOut.resize(count);
}

void TQVHub::Send(TData& v) {
  // v itself is never handed out, so it stays the original for every slot.
  for (const TLink& out : OnOut) FireCopy(out, v);
}
