#pragma once
// Presets: every value of the control window (its number boxes, check
// boxes and the background source) as a small INI text with readable
// English keys, one "key = value" a line:
//
//   # Flickerbox preset
//   division = 6
//   filters = false
//   source = video
//
// Lines starting with '#' or ';' and section headers ("[...]") are
// skipped. Loading sets each value as a person at the controls would (the
// number typed into its box, the check box or radio button clicked), so
// the boxes' own checks and every chain behind them apply; an unknown key
// or a bad value is reported, naming the line and the key, and the rest is
// still loaded. Values are applied in the file's order, the source last.
//
// Threads: GUI thread (the control window's widgets).

#include <string>
#include <vector>

#include "schemes/control_window_scheme.h"

// The preset text of the control window's current values.
std::string PresetOf(TControlWindowScheme& scheme);

// Applies `text`; answers one line per problem ("line 3: blur_radius: not
// a whole number: 'abc'"), empty when everything was loaded.
std::vector<std::string> ApplyPreset(TControlWindowScheme& scheme, const std::string& text);

// The background source the radio buttons show: "picture", "video" or
// "camera".
std::string ChosenSource(TControlWindowScheme& scheme);
// Chooses a source as a click on its radio button does (nothing when it is
// chosen already); false for an unknown name.
bool ChooseSource(TControlWindowScheme& scheme, const std::string& name);

// Reads a preset file: a regular file of at most kMaxPresetBytes, checked
// on the opened file and read no further than that. False with a one-line
// reason otherwise.
constexpr long kMaxPresetBytes = 64 * 1024;
bool ReadPresetFile(const std::string& path, std::string* text, std::string* error);

// Writes `text` to `path` whole or not at all (platform/process/
// file_writer.h: a link is written through, a device or FIFO refused).
// False with a one-line reason naming the file.
bool WritePresetFile(const std::string& path, const std::string& text, std::string* error);
