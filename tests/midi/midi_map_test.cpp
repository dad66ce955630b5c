// The MIDI map without a port: what each message does to each kind of
// value, the lines a map is written in, and the map in a preset.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <fstream>
#include <sstream>

#include "app/midi_map.h"
#include "app/preset.h"
#include "app/preset_keys.h"
#include "engine/win/main_form.h"
#include "platform/desktop/dialogs.h"
#include "schemes/control_values.h"
#include "schemes/control_window_scheme.h"
#include "tests/support/dispatch_scope.h"
#include "tests/support/test_support.h"

namespace {
const TControlValue& V(const char* name) { return *FindControlValue(name); }

TMidiMessage Cc(int value) { return {TMidiMessage::TKind::Control, 1, 7, value}; }
TMidiMessage NoteOn() { return {TMidiMessage::TKind::NoteOn, 10, 36, 100}; }
TMidiMessage NoteOff() { return {TMidiMessage::TKind::NoteOff, 10, 36, 0}; }

TEST(MidiMap, WhatEachMessageDoesToEachKind) {
  struct TCase {
    const char* value;
    const char* current;
    TMidiMessage message;
    const char* wanted;
  };
  const TCase cases[] = {
      // A box with a bound: 0 to the bound, the middle rounded.
      {"source_width", "200", Cc(0), "0"},
      {"source_width", "200", Cc(64), "516"},
      {"source_width", "200", Cc(127), "1024"},
      {"intensity", "20", Cc(127), "1000"},
      // No bound of its own: the controller's value as sent.
      {"division", "6", Cc(100), "100"},
      {"division", "6", Cc(0), "0"},
      // A switch is on from 64.
      {"filters", "false", Cc(63), "false"},
      {"filters", "false", Cc(64), "true"},
      // A choice's buttons across the controller's travel.
      {"source", "video", Cc(0), "picture"},
      {"source", "video", Cc(63), "video"},
      {"source", "video", Cc(127), "camera"},
      // Pads: a switch flips, a choice steps and comes round.
      {"filters", "false", NoteOn(), "true"},
      {"filters", "true", NoteOn(), "false"},
      {"source", "video", NoteOn(), "camera"},
      {"source", "camera", NoteOn(), "picture"},
      // A note off, and a note for a number box, change nothing.
      {"filters", "false", NoteOff(), ""},
      {"division", "6", NoteOn(), ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(MidiValueText(V(c.value), c.current, c.message), c.wanted)
        << c.value << " at " << c.current << ", message value " << c.message.Value;
}

TEST(MidiMap, SourcesAreReadOrRefusedInOneLine) {
  struct TCase {
    const char* value;
    const char* text;
    const char* why;  // "" = taken
  };
  const TCase cases[] = {
      {"division", "cc 1 7", ""},
      {"filters", "NOTE 16 127", ""},
      {"filters", "cc 0 7", "not a channel from 1 to 16: '0'"},
      {"filters", "cc 17 7", "not a channel from 1 to 16: '17'"},
      {"filters", "cc 1 128", "not a number from 0 to 127: '128'"},
      {"filters", "cc 1 -1", "not a number from 0 to 127: '-1'"},
      {"filters", "pitch 1 7", "not 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER': 'pitch 1 7'"},
      {"filters", "cc 1", "not 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER': 'cc 1'"},
      {"filters", "cc 1 7 9", "not 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER': 'cc 1 7 9'"},
      {"division", "note 1 36", "a number box takes a cc, not a note"},
      {"burst_count", "cc 1 7", "only shown, never set"},
  };
  for (const TCase& c : cases) {
    TMidiSource source;
    EXPECT_EQ(ParseMidiSource(V(c.value), c.text, &source), c.why) << c.text;
  }
  TMidiSource source;
  ASSERT_EQ(ParseMidiSource(V("filters"), "note 16 127", &source), "");
  EXPECT_EQ(MidiSourceText(source), "note 16 127");
}

// Learning a knob moves it: it drives the value just learned, and only that.
TEST(MidiMap, ALearnedKnobLeavesTheControlItDroveBefore) {
  TMidiMap map;
  int changes = 0;
  map.Changed = [&] { ++changes; };
  const TMidiSource knob{TMidiSource::TKind::Control, 1, 7};
  map.Set(V("step"), knob);
  map.Set(V("division"), knob);  // a file may give one knob two values
  EXPECT_EQ(map.Lines(), "division = cc 1 7\nstep = cc 1 7\n");
  map.Learn(V("blur_radius"), knob);
  EXPECT_EQ(map.Lines(), "blur_radius = cc 1 7\n");
  map.Remove(V("blur_radius"));
  EXPECT_TRUE(map.Empty());
  EXPECT_EQ(changes, 4);
}

class MidiPreset : public testing::Test {
 protected:
  DispatchScope dispatch_;
};

TEST_F(MidiPreset, TheMapComesBackFromAPresetAndOldPresetsLeaveItAlone) {
  auto a = std::make_unique<TControlWindowScheme>();
  TMidiMap map;
  map.Set(V("filters"), {TMidiSource::TKind::Note, 10, 36});
  map.Set(V("division"), {TMidiSource::TKind::Control, 1, 7});
  map.Set(V("source"), {TMidiSource::TKind::Control, 2, 1});
  const std::string preset = PresetOf(*a, &map);
  EXPECT_NE(preset.find("\n[midi]\ndivision = cc 1 7\nfilters = note 10 36\nsource = cc 2 1\n"),
            std::string::npos)
      << preset;
  // Without a map there is no section: presets written before read the same.
  EXPECT_EQ(PresetOf(*a).find("[midi]"), std::string::npos);

  auto b = std::make_unique<TControlWindowScheme>();
  TMidiMap loaded;
  EXPECT_EQ(ApplyPreset(*b, preset, &loaded), std::vector<std::string>{});
  EXPECT_EQ(loaded.Lines(), map.Lines());
  // A preset without the section keeps the map; its values still load.
  EXPECT_EQ(ApplyPreset(*b, "division = 9\n[other]\nstep = 3\n", &loaded),
            std::vector<std::string>{});
  EXPECT_EQ(ReadControlValue(*b, V("division")), "9");
  EXPECT_EQ(ReadControlValue(*b, V("step")), "3");
  EXPECT_EQ(loaded.Lines(), map.Lines());
  // A preset with one replaces it, and the values after the section are
  // values again under another header.
  EXPECT_EQ(ApplyPreset(*b, "[MIDI]\nstep = cc 3 4\n[values]\nblur_radius = 2\n", &loaded),
            std::vector<std::string>{});
  EXPECT_EQ(loaded.Lines(), "step = cc 3 4\n");
  EXPECT_EQ(ReadControlValue(*b, V("blur_radius")), "2");
}

TEST_F(MidiPreset, BadMidiLinesAreNamedAndTheRestLoads) {
  auto s = std::make_unique<TControlWindowScheme>();
  TMidiMap map;
  const std::string text =
      "division = 4\n"
      "[midi]\n"
      "filters = note 10 36\n"
      "division = cc 17 7\n"
      "wobble = cc 1 1\n"
      "step = note 1 2\n"
      "glow\n"
      "glow = cc 1 9\n";
  const std::vector<std::string> wanted = {
      "line 4: division: not a channel from 1 to 16: '17'",
      "line 5: unknown key 'wobble' (ignored)",
      "line 6: step: a number box takes a cc, not a note",
      "line 7: not a 'key = value' line: 'glow'",
  };
  EXPECT_EQ(ApplyPreset(*s, text, &map), wanted);
  EXPECT_EQ(map.Lines(), "filters = note 10 36\nglow = cc 1 9\n");
  EXPECT_EQ(ReadControlValue(*s, V("division")), "4");
  // Without a map the section is checked the same and nothing else changes.
  EXPECT_EQ(ApplyPreset(*s, text), wanted);
  // A map file is all [midi] lines, the header allowed.
  TMidiMap file;
  EXPECT_EQ(ApplyMidiMapText("# knobs\n[midi]\nstep = cc 1 2\nglow = 3\n", &file),
            std::vector<std::string>{
                "line 4: glow: not 'cc CHANNEL NUMBER' or 'note CHANNEL NUMBER': '3'"});
  EXPECT_EQ(file.Lines(), "step = cc 1 2\n");
}
// Ctrl+S saves the map with the values and Ctrl+O loads it back into the
// map the keys were given.
TEST_F(MidiPreset, TheKeysSaveAndLoadTheMap) {
  const std::string path = TempDir() + "knobs.ini";
  const TDialogResponder previous = SetDialogResponder([&](const TDialogRequest&) {
    return TDialogAnswer{1, path};
  });
  auto press = [](TControlWindowScheme& s, QKeySequence::StandardKey key) {
    const QKeySequence wanted = QKeySequence::keyBindings(key).value(0);
    for (QShortcut* shortcut : s.ControlForm->Control()->findChildren<QShortcut*>())
      if (shortcut->key() == wanted) emit shortcut->activated();
  };
  auto a = std::make_unique<TControlWindowScheme>();
  auto map = std::make_shared<TMidiMap>();
  map->Set(V("glow"), {TMidiSource::TKind::Note, 2, 40});
  InstallPresetKeys(*a, map);
  press(*a, QKeySequence::Save);
  std::ostringstream saved;
  saved << std::ifstream(path).rdbuf();
  EXPECT_NE(saved.str().find("\n[midi]\nglow = note 2 40\n"), std::string::npos) << saved.str();

  auto b = std::make_unique<TControlWindowScheme>();
  auto loaded = std::make_shared<TMidiMap>();
  InstallPresetKeys(*b, loaded);
  press(*b, QKeySequence::Open);
  EXPECT_EQ(loaded->Lines(), "glow = note 2 40\n");
  SetDialogResponder(previous);
}
}  // namespace
