#include "platform/desktop/key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include <atomic>

namespace {

struct TKeyPair {
  int Qt;
  int Vk;
};

// Keys whose code is not their own character. Order matters for the reverse
// lookup: the first entry with a code wins.
// clang-format off
constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},     {Qt::Key_Return, 0x0D},   {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},  {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},     {Qt::Key_Pause, 0x13},    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20},    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},  {Qt::Key_End, 0x23},      {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},      {Qt::Key_Up, 0x26},       {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},      {Qt::Key_Select, 0x29},   {Qt::Key_Printer, 0x2A},
    {Qt::Key_Execute, 0x2B},   {Qt::Key_Print, 0x2C},    {Qt::Key_SysReq, 0x2C},
    {Qt::Key_Insert, 0x2D},    {Qt::Key_Delete, 0x2E},   {Qt::Key_Help, 0x2F},
    {Qt::Key_Meta, 0x5B},      {Qt::Key_Super_L, 0x5B},  {Qt::Key_Super_R, 0x5C},
    {Qt::Key_Menu, 0x5D},      {Qt::Key_Sleep, 0x5F},    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    // The punctuation keys of a US layout ("OEM" codes), unshifted first.
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Colon, 0xBA},    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},      {Qt::Key_Comma, 0xBC},    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},     {Qt::Key_Underscore, 0xBD}, {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},   {Qt::Key_Slash, 0xBF},    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_AsciiTilde, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB}, {Qt::Key_Backslash, 0xDC}, {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // Shifted digits of a US layout: Windows reports the digit key.
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_Exclam, 0x31}, {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34}, {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37}, {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
};
// clang-format on

// Keypad operators (with Qt::KeypadModifier).
constexpr TKeyPair kKeypad[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// Indexed by virtual-key code. Each flag stands alone and guards no other data, so relaxed loads
// and stores are enough.
std::atomic<bool> gDown[256];
std::atomic<bool> gInstalled{false};

void ReleaseAll() {
  for (auto& key : gDown) key.store(false, std::memory_order_relaxed);
}

class TKeyTracker : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool down = event->type() == QEvent::KeyPress;
        // An auto-repeating key sends release/press pairs while it is held.
        if (!down && key->isAutoRepeat()) break;
        const int vk = VirtualKeyFromQt(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
        if (vk > 0 && vk < 256) gDown[vk].store(down, std::memory_order_relaxed);
        break;
      }
      case QEvent::ApplicationDeactivate: ReleaseAll(); break;
      default: break;
    }
    return false;
  }
};

}  // namespace

void InstallKeyStateTracking() {
  QCoreApplication* app = QCoreApplication::instance();
  // The application is tested first, so a call made before it exists does not use up the one
  // installation.
  if (!app || gInstalled.exchange(true)) return;
  app->installEventFilter(new TKeyTracker(app));
}

bool IsKeyDown(int virtualKey) {
  if (virtualKey <= 0 || virtualKey >= 256) return false;
  return gDown[virtualKey].load(std::memory_order_relaxed);
}

int VirtualKeyFromQt(int qtKey, bool keypad) {
  if (keypad) {
    // Keypad 7 gives 0x60 + 7 = 0x67. Keypad keys that are neither digits nor in kKeypad, such as
    // Enter, fall through to the general lookup.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
    for (const TKeyPair& k : kKeypad) {
      if (k.Qt == qtKey) return k.Vk;
    }
  }
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return qtKey;  // Qt and Windows share these codes.
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  for (const TKeyPair& k : kKeys) {
    if (k.Qt == qtKey) return k.Vk;
  }
  return 0;
}

int QtKeyFromVirtualKey(int virtualKey) {
  // Digits are answered before the tables are searched; otherwise 0x31 would find Key_Exclam among
  // the shifted digits.
  if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A)) {
    return virtualKey;
  }
  if (virtualKey >= 0x60 && virtualKey <= 0x69) return Qt::Key_0 + (virtualKey - 0x60);
  if (virtualKey >= 0x70 && virtualKey <= 0x87) return Qt::Key_F1 + (virtualKey - 0x70);
  for (const TKeyPair& k : kKeypad) {
    if (k.Vk == virtualKey) return k.Qt;
  }
  // Several Qt keys can share a code, so a round trip may change the key: Key_Plus gives 0xBB,
  // which comes back as Key_Equal.
  for (const TKeyPair& k : kKeys) {
    if (k.Vk == virtualKey) return k.Qt;
  }
  return Qt::Key_unknown;
}
