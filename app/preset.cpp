#include "app/preset.h"

#include <sstream>
#include <string_view>
#include <utility>

#include "app/midi_map.h"
#include "platform/process/file_reader.h"
#include "platform/process/file_writer.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"

namespace {
using TScheme = TControlWindowScheme;

std::string Trim(const std::string& text) {
  // '\r' counts as a blank so that files with Windows line ends parse the same. For "  ab " first
  // is 2 and the last non-blank is 3, giving a length of 2.
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

const TControlValue& SourceValue() { return *FindControlValue("source"); }

constexpr const char* kMidiSection = "[midi]";

bool IsMidiSection(std::string header) {
  for (char& c : header)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return header == kMidiSection;
}

// The lines of a preset (with `scheme`) or of a MIDI map file (without one:
// every line a mapping). A [midi] section, or a map file, replaces `midi`
// with its good lines; without a [midi] section `midi` is left as it is.
std::vector<std::string> ApplyLines(TScheme* scheme, const std::string& text, TMidiMap* midi) {
  std::vector<std::string> problems;
  // A byte-order mark, as some editors write before UTF-8, is no part of
  // the first key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(std::string_view(text).substr(0, 3) == kByteOrderMark
                               ? text.substr(kByteOrderMark.size())
                               : text);
  std::string line;
  // Choices are made last: choosing a source starts a camera or a clip,
  // which should see the other values already in place.
  std::vector<std::pair<const TControlValue*, std::string>> choices;
  bool inMidi = scheme == nullptr;
  bool midiSeen = inMidi;
  TMidiMap mappings;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // Other sections hold values as they always did.
    if (line[0] == '[') {
      if (scheme) inMidi = IsMidiSection(line);
      midiSeen = midiSeen || inMidi;
      continue;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(where + "not a 'key = value' line: '" + ShownText(line) + "'");
      continue;
    }
    const std::string written = Trim(line.substr(0, eq));
    const std::string text = Trim(line.substr(eq + 1));
    const TControlValue* value = FindControlValue(written);
    if (!value || !InPresets(*value)) {
      problems.push_back(where + "unknown key '" + ShownText(written) + "' (ignored)");
      continue;
    }
    std::string why;
    if (inMidi) {
      TMidiSource source;
      why = ParseMidiSource(*value, text, &source);
      if (why.empty()) mappings.Set(*value, source);
    } else if (value->Kind == TValueKind::Choice) {
      why = CheckControlWord(*value, text);
      if (why.empty()) {
        std::erase_if(choices, [value](const auto& c) { return c.first == value; });
        choices.emplace_back(value, text);
      }
    } else {
      why = SetControlValue(*scheme, *value, text);
    }
    if (!why.empty()) problems.push_back(where + value->Name + ": " + why);
  }
  for (const auto& [value, text] : choices) SetControlValue(*scheme, *value, text);
  if (midi && midiSeen) midi->Replace(mappings);
  return problems;
}
}  // namespace

std::vector<std::string> ApplyPreset(TScheme& scheme, const std::string& text, TMidiMap* midi) {
  return ApplyLines(&scheme, text, midi);
}

std::vector<std::string> ApplyMidiMapText(const std::string& text, TMidiMap* midi) {
  return ApplyLines(nullptr, text, midi);
}

std::string PresetOf(TScheme& scheme, const TMidiMap* midi) {
  std::ostringstream out;
  out << "# Flickerbox preset: the control window's values\n";
  for (const TControlValue& value : ControlValues())
    if (InPresets(value)) out << value.Name << " = " << ReadControlValue(scheme, value) << '\n';
  if (midi && !midi->Empty()) out << '\n' << kMidiSection << '\n' << midi->Lines();
  return out.str();
}

std::string ChosenSource(TScheme& scheme) { return ReadControlValue(scheme, SourceValue()); }

bool ChooseSource(TScheme& scheme, const std::string& name) {
  // Only the names themselves, as the callers spell them.
  for (const TValueChoice& choice : SourceValue().Choices)
    if (name == choice.Name) return SetControlValue(scheme, SourceValue(), name).empty();
  return false;
}

namespace {
// `what` names the file in the reasons: "preset", "MIDI map".
bool ReadSmallFile(const std::string& path, const std::string& what, std::string* text,
                   std::string* error) {
  std::string reason;
  switch (ReadFileBounded(path, kMaxPresetBytes, text, &reason)) {
    case TFileRead::Ok: return true;
    case TFileRead::NotRegular: *error = "the " + what + " is not a file: " + path; return false;
    case TFileRead::TooLarge:
      *error = "the " + what + " is too large (a " + what + " is a few lines): " + path;
      return false;
    case TFileRead::Missing:
    case TFileRead::CannotOpen:
    case TFileRead::ReadFailed: break;
  }
  *error = "cannot read the " + what + " " + path + ": " + reason;
  return false;
}
}  // namespace

bool ReadPresetFile(const std::string& path, std::string* text, std::string* error) {
  return ReadSmallFile(path, "preset", text, error);
}

bool ReadMidiMapFile(const std::string& path, std::string* text, std::string* error) {
  return ReadSmallFile(path, "MIDI map", text, error);
}

bool WritePresetFile(const std::string& path, const std::string& text, std::string* error) {
  std::string reason;
  if (WriteFileWhole(path, text, &reason)) return true;
  *error = "cannot write the preset " + path + ": " + reason;
  return false;
}
