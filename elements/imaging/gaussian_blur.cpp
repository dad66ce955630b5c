#include "elements/imaging/gaussian_blur.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <mutex>
#include <vector>

#include "elements/imaging/blur_workers.h"

using namespace blur_detail;

namespace {

// Scratch of worker k, kept between blurs so a blur per tile allocates
// nothing. Guarded by ScratchMutex, which a blur holds from start to end.
std::mutex& ScratchMutex() {
  static std::mutex m;
  return m;
}
std::vector<TScratch>& WorkerScratch() {
  static std::vector<TScratch> s;
  return s;
}

// The lines of a pass are cut into about eight bands per worker, handed
// out one at a time to whichever worker is free: when another program
// holds one processor, the other worker takes over the bands that would
// wait for it, where fixed halves would leave it idle at the meeting
// between the passes. Sizes are a multiple of `unit`: four rows, as the
// integer row pass takes them (the others take two); 64 pixels, three of the
// integer column pass's strips of 64 bytes and whole strips of the others.
int BandSize(int count, int workers, int unit) {
  const int want = count / (8 * workers);
  return std::max(unit, (want + unit - 1) / unit * unit);
}

// Runs pass(first, end) on the bands of `count` lines until none is left.
template <typename Pass>
void TakeBands(std::atomic<int>& next, int count, int size, const Pass& pass) {
  for (;;) {
    const int band = next.fetch_add(1, std::memory_order_relaxed);
    if (band >= (count + size - 1) / size) return;
    const int first = band * size;
    pass(first, std::min(count, first + size));
  }
}

}  // namespace

int BlurWorkerCount(int width, int height) {
  // Below this many pixels waking a second thread and meeting it between
  // the passes costs more than the half of the blur it takes over
  // (BM_BlurWorkers: a 320x180 tile gains, a 160x45 one loses).
  constexpr int64_t kSharedFrom = 20000;
  if (int64_t(width) * height < kSharedFrom) return 1;
  return ProcessorCount();
}

void GaussianBlur(const TBitmap& src, TBitmap& dst, double sigma) {
  GaussianBlurWith(src, dst, sigma, BestPasses(), BlurWorkerCount(src.Width(), src.Height()));
}

void GaussianBlurWith(const TBitmap& src, TBitmap& dst, double sigma, const TPassSet& passes,
                      int workers) {
  const TBlurKernel kernel = MakeBlurKernel(sigma);
  const int w = src.Width();
  const int h = src.Height();

  // dst := a 24-bit copy of src. The row pass reads 24 and 32-bit sources
  // directly and writes dst, so those are not copied first.
  const bool readSource = kernel.Radius > 0 && &src != &dst && !src.Empty() &&
                          (src.PixelFormat() == pf24Bit || src.PixelFormat() == pf32Bit);
  if (readSource) {
    // Every pixel gets written, so a destination of the right size and
    // format is reused rather than made anew.
    const bool fits = dst.Width() == w && dst.Height() == h && dst.PixelFormat() == pf24Bit;
    if (!fits && !dst.SetSize(w, h, pf24Bit)) return;
    dst.SetBrushColor(src.BrushColor());
  } else {
    if (&src != &dst) dst.Assign(src);
    if (!dst.SetPixelFormat(pf24Bit)) dst.SetSize(0, 0, pf24Bit);
  }
  if (kernel.Radius == 0 || dst.Empty()) return;

  const TBitmap& from = readSource ? src : dst;
  std::vector<const uint8_t*> srcRows(static_cast<size_t>(h));
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    srcRows[size_t(y)] = from.Row(y);
    rows[size_t(y)] = dst.Row(y);
  }
  TPassImage img;
  img.SrcRows = srcRows.data();
  img.SrcBytesPerPixel = from.BytesPerPixel();
  img.Rows = rows.data();
  img.Width = w;
  img.Height = h;
  const TPassKernel pk = MakePassKernel(kernel);
  // The bands wait for each other, so there are only as many as can run.
  const int n = ReserveBlurWorkers(workers < 1 ? 1 : workers);

  std::lock_guard<std::mutex> lock(ScratchMutex());
  std::vector<TScratch>& scratch = WorkerScratch();
  if (int(scratch.size()) < n) scratch.resize(size_t(n));
  for (int k = 0; k < n; ++k) {
    TScratch& s = scratch[size_t(k)];
    if (!s.Doubles(std::max(RowPassDoubles(w, pk.R), ColumnPassDoubles(h, pk.R)))) {
      // Out of memory: hand out the unblurred copy rather than half a picture.
      if (readSource) {
        dst.Assign(src);
        if (!dst.SetPixelFormat(pf24Bit)) dst.SetSize(0, 0, pf24Bit);
      }
      return;
    }
  }

  const int rowBand = BandSize(h, n, 4);
  const int columnBand = BandSize(w, n, 64);
  std::atomic<int> nextRows{0};
  std::atomic<int> nextColumns{0};
  std::barrier rowsDone(n);
  RunOnBlurWorkers(n, [&](int k) {
    TScratch& s = scratch[size_t(k)];
    TakeBands(nextRows, h, rowBand,
              [&](int first, int end) { passes.Rows(img, first, end, pk, s); });
    rowsDone.arrive_and_wait();
    TakeBands(nextColumns, w, columnBand,
              [&](int first, int end) { passes.Columns(img, first, end, pk, s); });
  });
}
