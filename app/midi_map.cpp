#include "app/midi_map.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sstream>

#include "engine/convert.h"

namespace {
// The lowest and highest number a control change reaches in a box.
void NumberSpan(const TControlValue& value, int64_t& low, int64_t& high) {
  low = std::max<int64_t>(value.Min, 0);
  high = value.Max == INT32_MAX ? 127 : value.Max;
  high = std::max(high, low);
}

// A value 0..127 across low..high, the middle rounded up, so 0 and 127
// reach both ends.
int64_t Scaled(int midi, int64_t low, int64_t high) {
  return low + ((high - low) * midi * 2 + 127) / 254;
}

size_t IndexOf(const TControlValue& value) {
  return static_cast<size_t>(&value - ControlValues().data());
}
}  // namespace

const TMidiSource* TMidiMap::SourceOf(const TControlValue& value) const {
  for (const TBinding& b : bindings_)
    if (b.Value == &value) return &b.Source;
  return nullptr;
}

std::vector<const TControlValue*> TMidiMap::ValuesOf(const TMidiSource& source) const {
  std::vector<const TControlValue*> values;
  for (const TBinding& b : bindings_)
    if (b.Source == source) values.push_back(b.Value);
  return values;
}

void TMidiMap::Set(const TControlValue& value, const TMidiSource& source) {
  std::erase_if(bindings_, [&](const TBinding& b) { return b.Value == &value; });
  // Kept in the window's order, so that the lines and the values one source
  // drives come in the order a person reads the window.
  auto at = std::find_if(bindings_.begin(), bindings_.end(),
                         [&](const TBinding& b) { return IndexOf(*b.Value) > IndexOf(value); });
  bindings_.insert(at, TBinding{&value, source});
  Tell();
}

void TMidiMap::Learn(const TControlValue& value, const TMidiSource& source) {
  std::erase_if(bindings_, [&](const TBinding& b) { return b.Source == source; });
  Set(value, source);
}

void TMidiMap::Remove(const TControlValue& value) {
  std::erase_if(bindings_, [&](const TBinding& b) { return b.Value == &value; });
  Tell();
}

void TMidiMap::Replace(const TMidiMap& other) {
  bindings_ = other.bindings_;
  Tell();
}

std::string TMidiMap::Lines() const {
  std::string lines;
  for (const TBinding& b : bindings_)
    lines += std::string(b.Value->Name) + " = " + MidiSourceText(b.Source) + "\n";
  return lines;
}

void TMidiMap::Tell() {
  if (Changed) Changed();
}

std::string MidiSourceText(const TMidiSource& source) {
  return std::string(source.Kind == TMidiSource::TKind::Note ? "note " : "cc ") +
         std::to_string(source.Channel) + " " + std::to_string(source.Number);
}

TMidiSource MidiSourceOf(const TMidiMessage& message) {
  return {message.Kind == TMidiMessage::TKind::Control ? TMidiSource::TKind::Control
                                                       : TMidiSource::TKind::Note,
          message.Channel, message.Number};
}

std::string CheckMidiSource(const TControlValue& value, TMidiSource::TKind kind) {
  if (!value.Settable) return "only shown, never set";
  if (kind == TMidiSource::TKind::Note && value.Kind == TValueKind::Number)
    return "a number box takes a cc, not a note";
  return "";
}

std::string ParseMidiSource(const TControlValue& value, const std::string& text,
                            TMidiSource* source) {
  std::istringstream words(text);
  std::string kind, channel, number, extra;
  words >> kind >> channel >> number;
  const std::string expected =
      "not 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER': '" + ShownText(text) + "'";
  if (number.empty() || (words >> extra)) return expected;
  for (char& c : kind)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  TMidiSource read;
  if (kind == "cc") read.Kind = TMidiSource::TKind::Control;
  else if (kind == "note") read.Kind = TMidiSource::TKind::Note;
  else return expected;
  int64_t n = 0;
  if (ParseWholeNumber(channel, TNumberSyntax::Digits, 1, 16, n) != TNumberCheck::Valid)
    return "not a channel from 1 to 16: '" + ShownText(channel) + "'";
  read.Channel = static_cast<int>(n);
  if (ParseWholeNumber(number, TNumberSyntax::Digits, 0, 127, n) != TNumberCheck::Valid)
    return "not a number from 0 to 127: '" + ShownText(number) + "'";
  read.Number = static_cast<int>(n);
  if (std::string why = CheckMidiSource(value, read.Kind); !why.empty()) return why;
  *source = read;
  return "";
}

std::string MidiValueText(const TControlValue& value, const std::string& current,
                          const TMidiMessage& message) {
  if (message.Kind == TMidiMessage::TKind::Control) {
    if (value.Kind == TValueKind::Number) {
      int64_t low = 0, high = 0;
      NumberSpan(value, low, high);
      return std::to_string(Scaled(message.Value, low, high));
    }
    if (value.Kind == TValueKind::Switch) return message.Value >= 64 ? "true" : "false";
    // A pad sending control changes: pressed on its way down (127), not
    // again when let go (0).
    if (value.Kind == TValueKind::Action) return message.Value >= 64 ? "true" : "";
    if (value.Kind == TValueKind::Choice && !value.Choices.empty()) {
      const auto last = static_cast<int64_t>(value.Choices.size()) - 1;
      return value.Choices[static_cast<size_t>(Scaled(message.Value, 0, last))].Name;
    }
    return "";
  }
  if (message.Kind != TMidiMessage::TKind::NoteOn) return "";
  // A pad: what has two states flips, what has more steps on, an action
  // is pressed.
  if (value.Kind == TValueKind::Action) return "true";
  if (value.Kind == TValueKind::Switch) return current == "true" ? "false" : "true";
  if (value.Kind == TValueKind::Choice && !value.Choices.empty()) {
    size_t next = 0;
    for (size_t i = 0; i < value.Choices.size(); ++i)
      if (current == value.Choices[i].Name) next = (i + 1) % value.Choices.size();
    return value.Choices[next].Name;
  }
  return "";
}
