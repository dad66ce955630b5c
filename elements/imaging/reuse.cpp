/*
 * Keeps one process-wide switch and, while it is on, lets a caller write into its earlier bitmap.
 */
#include "elements/imaging/reuse.h"

#include <atomic>

namespace {
std::atomic<bool> gReuse{true};
}  // namespace

bool ReuseEnabled() { return gReuse.load(std::memory_order_relaxed); }
void SetReuseEnabled(bool on) { gReuse.store(on, std::memory_order_relaxed); }

std::unique_ptr<TBitmap> ResultToOverwrite(std::unique_ptr<TBitmap>& previous,
                                           const TBitmap* source) {
  // The move leaves previous null, so the caller must store the bitmap back.
  if (ReuseEnabled() && previous && previous.get() != source) return std::move(previous);
  return std::make_unique<TBitmap>();
}
