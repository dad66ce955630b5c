// The OSC handler on any datagram: read (bundles opened), applied to a real
// control window, and what it reads written again and read back the same.
#include <QApplication>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/osc_messages.h"
#include "platform/desktop/ui_text.h"
#include "schemes/control_window_scheme.h"

namespace {
TClassMainForm_1FF8B90* gScheme = nullptr;

bool SameArg(const TOscArg& a, const TOscArg& b) {
  if (a.Type != b.Type || a.Whole != b.Whole || a.Text != b.Text) return false;
  return a.Real == b.Real || (std::isnan(a.Real) && std::isnan(b.Real));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(*argc, *argv);
  UseUiLanguage("ru");
  // Built with the dispatch off: a click changes the widgets and fires no
  // chain, so no camera, clip or dialog is started by a message.
  static std::unique_ptr<TClassMainForm_1FF8B90> scheme =
      std::make_unique<TClassMainForm_1FF8B90>();
  gScheme = scheme.get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TOscMessage> messages;
  ReadOscPacket(data, size, messages);
  for (const TOscMessage& message : messages) {
    // Written as it was read, it reads back the same (strings end at their
    // first zero, as OSC's do).
    std::vector<uint8_t> bytes = OscBytes(message);
    std::vector<TOscMessage> again;
    if (!bytes.empty() && ReadOscPacket(bytes.data(), bytes.size(), again).empty()) {
      if (again.size() != 1 || again[0].Path != message.Path ||
          again[0].Args.size() != message.Args.size())
        __builtin_trap();
      for (size_t i = 0; i < message.Args.size(); ++i)
        if (std::string("ihfdsTFIN").find(message.Args[i].Type) != std::string::npos &&
            !SameArg(again[0].Args[i], message.Args[i]))
          __builtin_trap();
    }
    const TOscOutcome outcome = ApplyOscMessage(*gScheme, message);
    // One line, or an answer, or neither: never both.
    if (outcome.Problem.find('\n') != std::string::npos) __builtin_trap();
    if (outcome.Answer && !outcome.Problem.empty()) __builtin_trap();
  }
  return 0;
}
