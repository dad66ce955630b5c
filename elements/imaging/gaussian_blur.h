#pragma once
// The Gaussian blur shared by TQVPBlur and TQVAlphaShadow.
//
// The picture is blurred along its rows, then along its columns, each pass
// on 24-bit pixels with the kernel of blur_kernel.h: every channel of every
// pixel becomes the weighted sum of its neighbours (ends repeated), summed
// in 64-bit reals (or in integers that give the same bytes, see
// blur_passes.h) and truncated to 0..255. The passes run on worker threads
// (blur_workers.h): one for a picture of fewer than 20000 pixels, else one
// per processor, which take bands of rows and then bands of columns as they
// come free; every row band is done before any column band starts.
//
// Threads: callable from any thread; it blocks until its workers are done.
// Blurs from several threads are served one after the other.

#include "elements/imaging/blur_passes.h"
#include "platform/pixels/bitmap.h"

// Makes `dst` a 24-bit copy of `src` blurred with standard deviation
// `sigma` (a negative sigma blurs like its absolute value). A sigma of 0 or
// NaN gives the unblurred 24-bit copy. `src` and `dst` may be the same
// bitmap. An empty source gives an empty destination.
void GaussianBlur(const TBitmap& src, TBitmap& dst, double sigma);

// The worker count the blur uses for a width x height picture.
int BlurWorkerCount(int width, int height);

// The same blur with a chosen pass build and worker count; for tests and
// benchmarks that compare the builds.
void GaussianBlurWith(const TBitmap& src, TBitmap& dst, double sigma,
                      const blur_detail::TPassSet& passes, int workers);
