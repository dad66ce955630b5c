// The blur passes built for generic (see blur_passes_impl.inc; the compile
// options of this file are set in elements/CMakeLists.txt).
#define FB_BLUR_LANES 2
#define FB_BLUR_FACTORY GenericPasses
#define FB_BLUR_NAME "generic"
#include "elements/imaging/blur_passes_impl.inc"
