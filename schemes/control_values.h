#pragma once
// Every value of the control window, each described once: its name (the
// preset key), its kind, its range, the box, check box or radio buttons
// that hold it, its label (Russian as the window shows it; English through
// the translation) and its tooltip. Presets, the tooltips of these
// controls and --help's list of preset keys are made from this list, and
// whatever else speaks to the window by name (a remote, a controller)
// should be too: a value can be read, set as a person would set it (typed
// into its box, with the box's own checks; its check box or radio button
// clicked), and watched for changes.
//
// The music's actions ("[o]", "I>", and play) are values too, of their own
// kind: setting one presses its button; they have nothing to read and are
// never written to a preset. The buttons that load a file ("загрузка
// mp3", "загрузка AVI", "загрузка JPG") have no entry on purpose: what
// speaks to the window by name never names a file.
//
// A new box or check box of the window gets one line in kValues
// (control_values.cpp); the window's test fails naming any control that
// has none.
//
// Threads: the list itself is constant and may be read anywhere; reading,
// setting and watching a value touch the widgets: GUI thread only.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

class QObject;
class TQVBeatDetector;
class TQVRadioButton;
class TQVWin;
class TClassChildPanelEx_3B55A10;
class TClassMainForm_1FF8B90;

enum class TValueKind {
  Number,  // a whole number typed into a box
  Switch,  // a check box: "true" or "false"
  Choice,  // one of a group of radio buttons, by its name
  Text,    // a text the window or the program only shows (the tempo): never set
  Action,  // a press of a button; reads ""
};

// One radio button of a choice.
struct TValueChoice {
  const char* Name;   // the word a preset writes: "picture"
  const char* Label;  // the radio button's Russian caption
  const char* Hint;   // its Russian tooltip
  // The radio button: in the source selector, or (null there) in the
  // control window itself.
  TQVRadioButton* TClassChildPanelEx_3B55A10::*Radio;
  TQVRadioButton* TClassMainForm_1FF8B90::*FormRadio = nullptr;
};

struct TControlValue {
  const char* Name;
  TValueKind Kind;
  // False for what the window only shows (the burst counter): never set
  // from outside and never written to a preset.
  bool Settable;
  // The Russian text beside the box (its label), on the check box, or over
  // the radio buttons (their group's title), exactly as the window shows it.
  const char* Label;
  // The Russian tooltip of the box or check box; a choice's tooltips are
  // those of its radio buttons.
  const char* Hint;
  // A number: what the box takes (README, Bounds); a switch: 0 to 1; a
  // choice: the index of its first to its last choice; an action: 0 (let
  // go) to 1 (pressed).
  int32_t Min;
  int32_t Max;
  // The box or check box (null for a choice), and the element that shows
  // Label (the box's label; the check box itself; the group's title).
  TQVWin* (*Control)(TClassMainForm_1FF8B90&);
  TQVWin* (*LabelElement)(TClassMainForm_1FF8B90&);
  // Choice: its radio buttons, in the order the window reads them.
  std::span<const TValueChoice> Choices;
  // Text: how it is read, when not from a box (what the sound analysis
  // knows and the window does not show: the beats and onsets heard, the
  // tempo's confidence). Such a value has no control and no label element.
  std::string (*Read)(TClassMainForm_1FF8B90&) = nullptr;
  // An action without a button of its own (Control null): what a press
  // does.
  void (*Press)(TClassMainForm_1FF8B90&) = nullptr;
};

// In the order a person reads the control window: the mosaic and the
// frames, the filters, the moving pictures, the tags, the background
// source; the music's actions; then what the window only shows.
std::span<const TControlValue> ControlValues();

// The value of that name, in either case; null for none.
const TControlValue* FindControlValue(const std::string& name);

// The English label, from the program's English translation, whatever
// language the windows speak.
QString EnglishLabel(const TControlValue& value);

// Whether a preset writes and reads the value: what can be set, but the
// actions.
bool InPresets(const TControlValue& value);

// The value as a preset writes it: "6", "true", "video"; "" for an action.
// A box holding only the beginning of a number ("-") reads 0. A text as it
// is shown ("128.0 BPM").
std::string ReadControlValue(TClassMainForm_1FF8B90& scheme, const TControlValue& value);

// Sets the value as a person would: the number typed into its box (the
// box's own checks apply), the check box clicked when it should change,
// the radio button clicked when it is not chosen. Words (switches, choices)
// count in either case. An action is pressed for "" or a word that turns
// a switch on ("true", "1"), and left alone for one that turns it off
// ("false", "0": a pad let go). A number set keeps no undo step in its
// box, so that thousands of sets from a controller take no memory.
// Answers "" or one line saying why nothing was set ("not a whole number:
// 'abc'"), the text shown with control characters escaped.
std::string SetControlValue(TClassMainForm_1FF8B90& scheme, const TControlValue& value,
                            const std::string& text);

// `number` brought into the value's own range, Min to Max: what a
// controller, OSC or a remote page sends beyond the box's bounds.
int32_t BringIntoRange(const TControlValue& value, int64_t number);

// Sets the value from a number as a controller sends one, brought into
// range first (BringIntoRange): a number typed into its box, a switch off
// at 0 and on at 1, a choice by its index, an action pressed at 1. Answers
// as SetControlValue does.
std::string SetControlNumber(TClassMainForm_1FF8B90& scheme, const TControlValue& value,
                             int64_t number);

// Whether `text` is a value SetControlValue would take for a switch or a
// choice (a number also depends on the box): "" or why not.
std::string CheckControlWord(const TControlValue& value, const std::string& text);

// Calls `changed` after every change of the value, by a person, a preset
// or the program, until `context` is destroyed; for an action with a
// button, after every press of it. A value no box shows (the beats heard)
// is looked at four times a second and told when it changed.
void WatchControlValue(TClassMainForm_1FF8B90& scheme, const TControlValue& value, QObject* context,
                       std::function<void()> changed);

// The sound analysis of the window's sound source (tempo, beats, onsets;
// an outside beat grid goes in there): what the read-only values tempo,
// beat, onset and confidence are read from.
TQVBeatDetector& BeatDetectorOf(TClassMainForm_1FF8B90& scheme);

// The radio button of a choice (in the window's source selector, or in the
// window itself).
TQVRadioButton* ChoiceRadio(TClassMainForm_1FF8B90& scheme, const TValueChoice& choice);

// `text` as a line on a terminal may show it: control characters and
// bytes that are no UTF-8 become "\xNN".
std::string ShownText(const std::string& text);

// Gives the boxes and check boxes of the window, and the source
// selector's radio buttons, their tooltips (before their SetUpHint).
void SetControlValueHints(TClassMainForm_1FF8B90& scheme);
void SetControlValueHints(TClassChildPanelEx_3B55A10& selector);
