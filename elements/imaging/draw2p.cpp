#include "elements/imaging/draw2p.h"

void TQVDraw2P::ReadPosition(TData& v, int32_t width, int32_t height) {
  const int32_t x1 = ReadInteger(v, XPin, X);
  const int32_t y1 = ReadInteger(v, YPin, Y);
  // Positions far out wrap like the 32-bit arithmetic they come from.
  NewSize(x1, y1, int32_t(uint32_t(x1) + uint32_t(width)),
          int32_t(uint32_t(y1) + uint32_t(height)));
}
