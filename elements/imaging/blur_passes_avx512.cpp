// The blur passes built for avx512 (see blur_passes_impl.inc; the compile
// options of this file are set in elements/CMakeLists.txt).
#define FB_BLUR_LANES 8
#define FB_BLUR_FACTORY Avx512Passes
#define FB_BLUR_NAME "avx512"
#include "elements/imaging/blur_passes_impl.inc"
