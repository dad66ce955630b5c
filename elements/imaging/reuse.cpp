#include "elements/imaging/reuse.h"

#include <atomic>

namespace {
std::atomic<bool> gReuse{true};
}  // namespace

bool ReuseEnabled() { return gReuse.load(std::memory_order_relaxed); }
void SetReuseEnabled(bool on) { gReuse.store(on, std::memory_order_relaxed); }
