#pragma once
// The MIDI map at work in the control window: messages from the port set
// values as a person would (app/midi_map.h says what each does), and MIDI
// learn: Ctrl+click a box, a check box, a label or a radio button of the
// window, then move a knob or press a pad, and the value is mapped to it;
// Esc cancels the learning, Delete (or Backspace) removes the value's
// mapping instead. A mapped value shows a small magenta mark at its box, check
// box or group title, and its tooltip ends with the mapping ("MIDI: cc 1
// 7"); the value being learned shows an orange one.
//
// Threads: GUI thread, but the receiver that OpenMidiInput gives the port,
// which RtMidi's thread calls: it only posts the message to the GUI thread
// (platform/process/gui_thread.h), where the route's control, if it still
// exists, takes it.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/midi_map.h"
#include "platform/midi/midi_input.h"
#include "schemes/control_window_scheme.h"

class QWidget;
class TQVWin;

class TMidiControl : public QObject {
 public:
  // Attaches learning and the marks to the scheme's control window (and
  // lives no longer than it: the window is its parent). `map` is shared
  // with the preset keys, which save and load it.
  TMidiControl(TControlWindowScheme& scheme, std::shared_ptr<TMidiMap> map);
  ~TMidiControl() override;

  // What one message does: learned, or the values it drives set.
  void Receive(const TMidiMessage& message);

  // Starts learning `value` (a settable one); null stops.
  void Learn(const TControlValue* value);
  const TControlValue* Learning() const { return learning_; }

  // The mark shown for a value: null when it shows none.
  QWidget* MarkOf(const TControlValue& value) const;

  // Called after each message was dealt with (tests, benchmarks).
  std::function<void(const TMidiMessage&)> AfterMessage;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowMap();
  void Show(const TControlValue& value);

  TControlWindowScheme& scheme_;
  std::shared_ptr<TMidiMap> map_;
  const TControlValue* learning_ = nullptr;
  // The widgets a Ctrl+click learns from, and the value each belongs to.
  std::unordered_map<QObject*, const TControlValue*> widgets_;
  std::unordered_map<const TControlValue*, QPointer<QWidget>> marks_;
};

// Where the port's messages go: the control, once the window is there.
struct TMidiRoute {
  QPointer<TMidiControl> Control;
};

// Opens `input` (platform/midi/midi_input.h) with a receiver that hands
// each message to `route`'s control on the GUI thread.
bool OpenMidiInput(TMidiInput& input, TMidiApi api, const std::string& connectTo,
                   std::shared_ptr<TMidiRoute> route, std::string* error);
