#include "platform/desktop/window_overlays.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TOverlay {
  const void* Key = nullptr;
  int32_t Surface = 0;
  int32_t X = 0;
  int32_t Y = 0;
  bool Visible = false;
  // Shared, so painting can hold a picture while the owner replaces it.
  std::shared_ptr<const TBitmap> Picture;
};

std::mutex gLock;
std::vector<TOverlay>& Overlays() {
  static std::vector<TOverlay> overlays;  // under gLock
  return overlays;
}

}  // namespace

void PublishOverlay(const void* key, int32_t surface, int32_t x, int32_t y, bool visible,
                    const TBitmap* picture) {
  std::shared_ptr<const TBitmap> copy;
  if (picture) {
    auto fresh = std::make_shared<TBitmap>(*picture);
    if (fresh->PixelFormat() != pf32Bit) fresh->SetPixelFormat(pf32Bit);
    copy = std::move(fresh);
  }
  std::lock_guard guard(gLock);
  auto& all = Overlays();
  auto it = std::find_if(all.begin(), all.end(), [&](const TOverlay& o) { return o.Key == key; });
  // An update changes the entry in place and so keeps its stacking; withdrawing and publishing
  // again puts it on top. An entry first published without a picture is skipped by PaintOverlays
  // until one arrives.
  if (it == all.end()) it = all.insert(all.end(), TOverlay{key, 0, 0, 0, false, nullptr});
  it->Surface = surface;
  it->X = x;
  it->Y = y;
  it->Visible = visible;
  if (copy) it->Picture = std::move(copy);
}

void WithdrawOverlay(const void* key) {
  std::lock_guard guard(gLock);
  std::erase_if(Overlays(), [&](const TOverlay& o) { return o.Key == key; });
}

void PaintOverlays(int32_t surface, uint8_t* pixels, int32_t width, int32_t height, size_t stride) {
  std::vector<TOverlay> shown;
  {
    std::lock_guard guard(gLock);
    for (const TOverlay& o : Overlays())
      if (o.Surface == surface && o.Visible && o.Picture && !o.Picture->Empty()) shown.push_back(o);
  }
  for (const TOverlay& o : shown) {
    const TBitmap& p = *o.Picture;
    const int32_t left = std::max(o.X, 0);
    const int32_t top = std::max(o.Y, 0);
    const int32_t right = std::min(o.X + p.Width(), width);
    const int32_t bottom = std::min(o.Y + p.Height(), height);
    if (right <= left || bottom <= top) continue;
    for (int32_t y = top; y < bottom; ++y) {
      std::memcpy(pixels + size_t(y) * stride + size_t(left) * 4,
                  p.Row(y - o.Y) + size_t(left - o.X) * 4, size_t(right - left) * 4);
    }
  }
}

bool OverlaysShown(int32_t surface, int32_t width, int32_t height) {
  std::lock_guard guard(gLock);
  for (const TOverlay& o : Overlays()) {
    if (o.Surface != surface || !o.Visible || !o.Picture || o.Picture->Empty()) continue;
    if (std::max(o.X, 0) < std::min(o.X + o.Picture->Width(), width) &&
        std::max(o.Y, 0) < std::min(o.Y + o.Picture->Height(), height))
      return true;
  }
  return false;
}
