// The engine utilities that need the window system.
#include <QApplication>

#include <atomic>

#include "engine/stream.h"
#include "engine/text_utils.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/screen.h"
#include "platform/desktop/window_registry.h"
#include "platform/process/resource_store.h"

TStream* LoadResourceStream(const std::string& name) {
  auto bytes = ReadStoredResource(name);
  if (!bytes) return nullptr;
  return new TMemoryStream(std::move(*bytes));
}

int32_t FontSizeToHeight(int32_t size) {
  // The resolution is read once, as the screen's is not expected to change
  // under a running program.
  static const int32_t dpi = ScreenPixelsPerInchY();
  return (size * dpi + 36) / -72;
}

int32_t OwnerWindow() { return HandleOfWindow(TQVMainForm::OwnerForm()); }

void InstallWindowDebugMessages() {
  SetDebugMessagePresenter(
      [](const std::string& text) { ShowMessageBox(OwnerWindow(), text, "String-Debug", kMbOk); });
}
