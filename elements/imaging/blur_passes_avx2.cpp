// The blur passes built for avx2 (see blur_passes_impl.inc; the compile
// options of this file are set in elements/CMakeLists.txt).
#define FB_BLUR_LANES 4
#define FB_BLUR_FACTORY Avx2Passes
#define FB_BLUR_NAME "avx2"
#include "elements/imaging/blur_passes_impl.inc"
