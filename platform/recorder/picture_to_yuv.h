#pragma once
// The encoder's colours for a 32-bit picture: Y, U and V planes, the two
// colour planes at half the size each way (4:2:0), BT.601 in the limited
// range that a player assumes for a stream that names no colours (what the
// FFmpeg scaler made of it before). The same picture gives the same planes
// on every run: the conversion is integer arithmetic.
#include <cstdint>

// `bgra`: `height` rows of `width` pixels (B, G, R, unused byte), `stride`
// bytes apart. `planes` and `strides`: Y, U, V, the colour planes
// (`width` + 1) / 2 x (`height` + 1) / 2. False for sizes it cannot take.
bool BgraToYuv420(const uint8_t* bgra, int stride, int width, int height, uint8_t* const planes[3],
                  const int strides[3]);
