#pragma once
// Ctrl+S and Ctrl+O in the control window: its values saved to a preset
// file chosen in a save dialog (which adds ".ini" to a name typed without a
// suffix, before it asks whether to replace a file), and loaded from one.
// A preset that cannot be written or read is said in one line on stderr
// and, in the window, in a message box (failure_notice.h).
//
// Threads: GUI thread.

#include <memory>
#include <string>
#include <vector>

#include "schemes/control_window_scheme.h"

// The dialog titles and filter of the two keys (Russian; translated).
extern const char* const kPresetSaveTitle;
extern const char* const kPresetOpenTitle;
extern const char* const kPresetFilter;

class TMidiMap;

// Adds the two keys to the scheme's control window; the presets carry
// `midi` (app/midi_map.h) in their [midi] section when there is one.
void InstallPresetKeys(TControlWindowScheme& scheme, std::shared_ptr<TMidiMap> midi = nullptr);

// One stderr line per problem ApplyPreset found in the preset at `path`.
void ReportPresetProblems(const std::string& path, const std::vector<std::string>& problems);
// The same for the MIDI map file at `path` (--midi-map).
void ReportMidiMapProblems(const std::string& path, const std::vector<std::string>& problems);
