#include "app/preset_keys.h"

#include <QKeySequence>
#include <QObject>
#include <QShortcut>
#include <QWidget>

#include <cstdio>

#include "app/preset.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/failure_notice.h"
#include "schemes/control_window_scheme.h"

const char* const kPresetSaveTitle = "сохранение пресета";
const char* const kPresetOpenTitle = "загрузка пресета";
const char* const kPresetFilter = "пресеты Flickerbox|*.ini|все файлы|*";

void ReportPresetProblems(const std::string& path, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems)
    std::fprintf(stderr, "flickerbox: preset %s: %s\n", path.c_str(), problem.c_str());
}

void ReportMidiMapProblems(const std::string& path, const std::vector<std::string>& problems) {
  for (const std::string& problem : problems)
    std::fprintf(stderr, "flickerbox: MIDI map %s: %s\n", path.c_str(), problem.c_str());
}

void InstallPresetKeys(TControlWindowScheme& scheme, std::shared_ptr<TMidiMap> midi) {
  QWidget* window = scheme.ControlForm->Control();
  const int32_t owner = scheme.ControlForm->WindowHandle();
  auto* save = new QShortcut(QKeySequence::Save, window);
  QObject::connect(save, &QShortcut::activated, window, [&scheme, owner, midi] {
    // The dialog adds the suffix, so the name it answers is the file it
    // asked about; it is written as it stands.
    const std::string path =
        ShowSaveFileDialog(kPresetSaveTitle, "", kPresetFilter, "", owner, "ini");
    if (path.empty()) return;
    std::string error;
    if (!WritePresetFile(path, PresetOf(scheme, midi.get()), &error))
      TellFailure(kPresetSaveTitle, "Пресет не сохранён.", error, owner);
  });
  auto* open = new QShortcut(QKeySequence::Open, window);
  QObject::connect(open, &QShortcut::activated, window, [&scheme, owner, midi] {
    const std::string path = ShowOpenFileDialog(kPresetOpenTitle, "", kPresetFilter, "", owner);
    if (path.empty()) return;
    std::string text, error;
    if (!ReadPresetFile(path, &text, &error)) {
      TellFailure(kPresetOpenTitle, "Пресет не загружен.", error, owner);
      return;
    }
    ReportPresetProblems(path, ApplyPreset(scheme, text, midi.get()));
  });
}
