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
// Lines starting with '#' or ';' are skipped, and so are section headers
// ("[...]") but one: the lines of a "[midi]" section are the MIDI map
// (app/midi_map.h), "division = cc 1 7", and loading a preset with that
// section replaces the map with its lines (one without it leaves the map
// alone). Loading sets each value as a person at the controls would (the
// number typed into its box, the check box or radio button clicked), so
// the boxes' own checks and every chain behind them apply; an unknown key
// or a bad value is reported, naming the line and the key, and the rest is
// still loaded. Values are applied in the file's order, the source last.
//
// Threads: GUI thread (the control window's widgets).

#include <string>
#include <vector>

#include "schemes/control_window_scheme.h"

class TMidiMap;

// The preset text of the control window's current values, and the [midi]
// section of `midi` when it maps anything.
std::string PresetOf(TControlWindowScheme& scheme, const TMidiMap* midi = nullptr);

// Applies `text`; answers one line per problem ("line 3: blur_radius: not
// a whole number: 'abc'"), empty when everything was loaded. A [midi]
// section's lines go to `midi` (checked and dropped without one).
std::vector<std::string> ApplyPreset(TControlWindowScheme& scheme, const std::string& text,
                                     TMidiMap* midi = nullptr);

// A MIDI map file (--midi-map): the lines of a [midi] section, the header
// itself allowed; `midi` becomes its good lines, problems as above.
std::vector<std::string> ApplyMidiMapText(const std::string& text, TMidiMap* midi);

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
// The same for a MIDI map file (--midi-map).
bool ReadMidiMapFile(const std::string& path, std::string* text, std::string* error);

// Writes `text` to `path` whole or not at all (platform/process/
// file_writer.h: a link is written through, a device or FIFO refused).
// False with a one-line reason naming the file.
bool WritePresetFile(const std::string& path, const std::string& text, std::string* error);
