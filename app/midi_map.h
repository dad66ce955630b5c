#pragma once
// Which knob or pad of a MIDI controller drives which value of the control
// window: the [midi] section of a preset and the lines of --midi-map,
//
//   division = cc 1 7
//   filters = note 10 36
//
// one value a line, by its registry name (schemes/control_values.h), then
// "cc" or "note", the channel (1 to 16) and the controller's or the note's
// number (0 to 127).
//
// What a message does (MidiValueText):
// - a control change is scaled to the value's range: a number box from 0
//   (or its lowest, when that is higher) to its bound, 0 to 127 as sent
//   where the box has no bound of its own; a switch is on from 64; a choice
//   takes its radio buttons from first to last across 0 to 127;
// - a note (its note on; the note off does nothing) toggles a switch and
//   steps a choice to its next button, the last one back to the first. A
//   number box takes no note: a pad has no amount to give.
//
// Threads: any; a map belongs to the thread that uses it (the GUI thread
// in the program).

#include <functional>
#include <string>
#include <vector>

#include "platform/midi/midi_input.h"
#include "schemes/control_values.h"

struct TMidiSource {
  enum class TKind { Control, Note };
  TKind Kind = TKind::Control;
  int Channel = 1;  // 1 to 16
  int Number = 0;   // 0 to 127
  bool operator==(const TMidiSource&) const = default;
};

class TMidiMap {
 public:
  // Null when `value` is not mapped.
  const TMidiSource* SourceOf(const TControlValue& value) const;
  // The values `source` drives, in the control window's order.
  std::vector<const TControlValue*> ValuesOf(const TMidiSource& source) const;

  // `value` driven by `source` (and by nothing else). Several values may
  // share a source when a file says so.
  void Set(const TControlValue& value, const TMidiSource& source);
  // As Set, and `source` leaves every other value: a knob that was just
  // learned for one control drives that one.
  void Learn(const TControlValue& value, const TMidiSource& source);
  void Remove(const TControlValue& value);
  // The whole map becomes `other`'s (a preset's [midi] section, a file).
  void Replace(const TMidiMap& other);

  bool Empty() const { return bindings_.empty(); }
  // The map as its lines ("division = cc 1 7\n"), in the window's order.
  std::string Lines() const;

  // Called after every change of the map (to show it in the window).
  std::function<void()> Changed;

 private:
  struct TBinding {
    const TControlValue* Value;
    TMidiSource Source;
  };
  void Tell();
  std::vector<TBinding> bindings_;
};

// The source as a map line writes it: "cc 1 7", "note 10 36".
std::string MidiSourceText(const TMidiSource& source);

// The source a message comes from.
TMidiSource MidiSourceOf(const TMidiMessage& message);

// Whether `value` can be driven by a source of `kind`: "" or why not.
std::string CheckMidiSource(const TControlValue& value, TMidiSource::TKind kind);

// Reads "cc CHANNEL NUMBER" or "note CHANNEL NUMBER" (the word in either
// case) for `value`: "" or one line saying why not.
std::string ParseMidiSource(const TControlValue& value, const std::string& text,
                            TMidiSource* source);

// The text SetControlValue takes for what `message` asks of `value`, whose
// value is `current` now (ReadControlValue); "" when the message changes
// nothing (a note off, a note for a number box).
std::string MidiValueText(const TControlValue& value, const std::string& current,
                          const TMidiMessage& message);
