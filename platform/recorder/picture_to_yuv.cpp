#include "platform/recorder/picture_to_yuv.h"

#include <libyuv/convert_from_argb.h>
#include <libyuv/cpu_id.h>

#include <mutex>

#include "platform/pixels/cpu_features.h"

namespace {
// libyuv reads no setting of its own here: it is told once, before its
// first conversion, when the AVX-512 paths are to stay off.
void KeepAvx512Off() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!Avx512SwitchedOff()) return;
    libyuv::MaskCpuFlags(~(libyuv::kCpuHasAVX512BW | libyuv::kCpuHasAVX512VL |
                           libyuv::kCpuHasAVX512VNNI | libyuv::kCpuHasAVX512VBMI |
                           libyuv::kCpuHasAVX512VBMI2 | libyuv::kCpuHasAVX512VBITALG |
                           libyuv::kCpuHasAVX512VPOPCNTDQ));
  });
}
}  // namespace

bool BgraToYuv420(const uint8_t* bgra, int stride, int width, int height, uint8_t* const planes[3],
                  const int strides[3]) {
  if (!bgra || width <= 0 || height <= 0) return false;
  KeepAvx512Off();
  // libyuv's "ARGB" is the word A R G B: in memory B, G, R, A, as here.
  return libyuv::ARGBToI420(bgra, stride, planes[0], strides[0], planes[1], strides[1], planes[2],
                            strides[2], width, height) == 0;
}
