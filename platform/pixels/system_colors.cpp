#include "platform/pixels/system_colors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <atomic>

#include "platform/process/gui_thread.h"

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

constexpr int kSystemColorCount = 31;

// The classic Windows scheme, indexed by the COLOR_* constants.
constexpr std::array<uint32_t, kSystemColorCount> kClassic = {
    Rgb(212, 208, 200),  // 0 COLOR_SCROLLBAR
    Rgb(58, 110, 165),   // 1 COLOR_BACKGROUND
    Rgb(10, 36, 106),    // 2 COLOR_ACTIVECAPTION
    Rgb(128, 128, 128),  // 3 COLOR_INACTIVECAPTION
    Rgb(212, 208, 200),  // 4 COLOR_MENU
    Rgb(255, 255, 255),  // 5 COLOR_WINDOW
    Rgb(0, 0, 0),        // 6 COLOR_WINDOWFRAME
    Rgb(0, 0, 0),        // 7 COLOR_MENUTEXT
    Rgb(0, 0, 0),        // 8 COLOR_WINDOWTEXT
    Rgb(255, 255, 255),  // 9 COLOR_CAPTIONTEXT
    Rgb(212, 208, 200),  // 10 COLOR_ACTIVEBORDER
    Rgb(212, 208, 200),  // 11 COLOR_INACTIVEBORDER
    Rgb(128, 128, 128),  // 12 COLOR_APPWORKSPACE
    Rgb(10, 36, 106),    // 13 COLOR_HIGHLIGHT
    Rgb(255, 255, 255),  // 14 COLOR_HIGHLIGHTTEXT
    Rgb(212, 208, 200),  // 15 COLOR_BTNFACE
    Rgb(128, 128, 128),  // 16 COLOR_BTNSHADOW
    Rgb(128, 128, 128),  // 17 COLOR_GRAYTEXT
    Rgb(0, 0, 0),        // 18 COLOR_BTNTEXT
    Rgb(212, 208, 200),  // 19 COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255),  // 20 COLOR_BTNHIGHLIGHT
    Rgb(64, 64, 64),     // 21 COLOR_3DDKSHADOW
    Rgb(212, 208, 200),  // 22 COLOR_3DLIGHT
    Rgb(0, 0, 0),        // 23 COLOR_INFOTEXT
    Rgb(255, 255, 225),  // 24 COLOR_INFOBK
    Rgb(0, 0, 0),        // 25 (unused)
    Rgb(0, 0, 128),      // 26 COLOR_HOTLIGHT
    Rgb(166, 202, 240),  // 27 COLOR_GRADIENTACTIVECAPTION
    Rgb(192, 192, 192),  // 28 COLOR_GRADIENTINACTIVECAPTION
    Rgb(49, 106, 197),   // 29 COLOR_MENUHILIGHT
    Rgb(236, 233, 216),  // 30 COLOR_MENUBAR
};

struct TRoleOf {
  QPalette::ColorGroup Group;
  int Role;  // a QPalette::ColorRole, or -1 for "keep the classic colour"
};

// Which palette role stands in for each system colour.
const std::array<TRoleOf, kSystemColorCount> kRoles = {{
    {QPalette::Active, QPalette::Button},           // 0 scroll bar
    {QPalette::Active, -1},                         // 1 desktop
    {QPalette::Active, QPalette::Highlight},        // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},      // 3 inactive caption
    {QPalette::Active, QPalette::Window},           // 4 menu
    {QPalette::Active, QPalette::Base},             // 5 window
    {QPalette::Active, QPalette::Shadow},           // 6 window frame
    {QPalette::Active, QPalette::WindowText},       // 7 menu text
    {QPalette::Active, QPalette::WindowText},       // 8 window text
    {QPalette::Active, QPalette::HighlightedText},  // 9 caption text
    {QPalette::Active, QPalette::Window},           // 10 active border
    {QPalette::Inactive, QPalette::Window},         // 11 inactive border
    {QPalette::Active, QPalette::Mid},              // 12 app workspace
    {QPalette::Active, QPalette::Highlight},        // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},  // 14 highlight text
    {QPalette::Active, QPalette::Button},           // 15 button face
    {QPalette::Active, QPalette::Dark},             // 16 button shadow
    {QPalette::Disabled, QPalette::WindowText},     // 17 grey text
    {QPalette::Active, QPalette::ButtonText},       // 18 button text
    {QPalette::Inactive, QPalette::WindowText},     // 19 inactive caption text
    {QPalette::Active, QPalette::Light},            // 20 button highlight
    {QPalette::Active, QPalette::Shadow},           // 21 3-D dark shadow
    {QPalette::Active, QPalette::Midlight},         // 22 3-D light
    {QPalette::Active, QPalette::ToolTipText},      // 23 info text
    {QPalette::Active, QPalette::ToolTipBase},      // 24 info background
    {QPalette::Active, -1},                         // 25 unused
    {QPalette::Active, QPalette::Link},             // 26 hot light
    {QPalette::Active, -1},                         // 27 gradient active caption
    {QPalette::Inactive, -1},                       // 28 gradient inactive caption
    {QPalette::Active, QPalette::Highlight},        // 29 menu highlight
    {QPalette::Active, QPalette::Window},           // 30 menu bar
}};

// Last answers read on the GUI thread; each entry is read and written whole.
struct TColorCache {
  std::array<std::atomic<uint32_t>, kSystemColorCount> Entry;
  TColorCache() {
    for (int i = 0; i < kSystemColorCount; ++i) Entry[size_t(i)].store(kClassic[size_t(i)]);
  }
};
TColorCache gCache;
std::atomic<bool> gCacheFresh{false};

// Asked first without Qt: workers resolve colours too, and must not call into
// Qt (QThread::currentThread would adopt them).
bool OnGuiThreadWithApp() {
  return IsGuiThread() && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

void RefreshCache() {
  const QPalette pal = QGuiApplication::palette();
  for (int i = 0; i < kSystemColorCount; ++i) {
    uint32_t c = kClassic[i];
    if (kRoles[i].Role >= 0) {
      const QColor q = pal.color(kRoles[i].Group, QPalette::ColorRole(kRoles[i].Role));
      c = ColorRefFromQColor(q);
    }
    gCache.Entry[size_t(i)].store(c, std::memory_order_relaxed);
  }
  gCacheFresh.store(true, std::memory_order_release);
}

}  // namespace

uint32_t ResolveColor(uint32_t color) {
  if ((color & 0x80000000u) == 0) return color & 0x00FFFFFFu;
  const uint32_t index = color & 0xFFu;
  if (index >= uint32_t(kSystemColorCount)) return 0;
  if (!gCacheFresh.load(std::memory_order_acquire) && OnGuiThreadWithApp()) RefreshCache();
  return gCache.Entry[index].load(std::memory_order_relaxed);
}

void InvalidateSystemColors() { gCacheFresh.store(false, std::memory_order_release); }

uint32_t ColorRefFromQColor(const QColor& color) {
  return Rgb(uint32_t(color.red()), uint32_t(color.green()), uint32_t(color.blue()));
}
