#include "app/midi_control.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include <utility>

#include "elements/controls/radio_button.h"
#include "engine/win/main_form.h"
#include "engine/win/win_element.h"
#include "platform/desktop/ui_text.h"
#include "platform/process/gui_thread.h"

namespace {
constexpr int kMarkSide = 7;

// The tooltip of `element`, through the hint manager that showed its hint.
void SetTip(TQVWin* element, const std::string& text) {
  if (!element) return;
  if (THintManager* manager = ProcessHintManager()) manager->Register(element, text);
  else if (QWidget* w = element->Control()) w->setToolTip(UiText(text));
}

// The hint with the mapping said after it, in the windows' language.
std::string TipWith(const char* hint, const std::string& midi) {
  if (midi.empty()) return hint;
  const std::string shown = UiText(hint).toStdString();
  return shown.empty() ? midi : shown + "\n" + midi;
}

bool IsCtrlClick(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseButtonDblClick)
    return false;
  return static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier;
}
}  // namespace

TMidiControl::TMidiControl(TControlWindowScheme& scheme, std::shared_ptr<TMidiMap> map)
    : QObject(scheme.ControlForm->Control()), scheme_(scheme), map_(std::move(map)) {
  for (const TControlValue& value : ControlValues()) {
    if (!value.Settable) continue;
    std::vector<TQVWin*> elements{value.Control(scheme), value.LabelElement(scheme)};
    for (const TValueChoice& choice : value.Choices)
      elements.push_back(ChoiceRadio(scheme, choice));
    for (TQVWin* element : elements) {
      QWidget* widget = element ? element->Control() : nullptr;
      if (!widget || widgets_.count(widget)) continue;
      widgets_[widget] = &value;
      widget->installEventFilter(this);
    }
  }
  map_->Changed = [this] { ShowMap(); };
  ShowMap();
}

TMidiControl::~TMidiControl() {
  if (learning_) qApp->removeEventFilter(this);
  map_->Changed = nullptr;
}

QWidget* TMidiControl::MarkOf(const TControlValue& value) const {
  auto it = marks_.find(&value);
  return it != marks_.end() && it->second && !it->second->isHidden() ? it->second.data() : nullptr;
}

void TMidiControl::Learn(const TControlValue* value) {
  if (value && !value->Settable) value = nullptr;
  const TControlValue* before = learning_;
  // Keys reach the window's focused box first; while learning, Esc and
  // Delete are taken before it sees them.
  if (value && !before) qApp->installEventFilter(this);
  if (!value && before) qApp->removeEventFilter(this);
  learning_ = value;
  if (before) Show(*before);
  if (value) Show(*value);
}

void TMidiControl::Receive(const TMidiMessage& message) {
  const TMidiSource source = MidiSourceOf(message);
  if (learning_) {
    // A note off comes after the note on that was learned; neither it nor
    // a note for a number box is taken.
    if (message.Kind != TMidiMessage::TKind::NoteOff &&
        CheckMidiSource(*learning_, source.Kind).empty()) {
      const TControlValue* value = learning_;
      Learn(nullptr);
      map_->Learn(*value, source);
    }
  } else {
    for (const TControlValue* value : map_->ValuesOf(source)) {
      const std::string now = ReadControlValue(scheme_, *value);
      const std::string text = MidiValueText(*value, now, message);
      // Set only on a change: a knob sends its value again and again, and a
      // box retyped with the same number would still tell its watchers.
      if (!text.empty() && text != now) SetControlValue(scheme_, *value, text);
    }
  }
  if (AfterMessage) AfterMessage(message);
}

bool TMidiControl::eventFilter(QObject* watched, QEvent* event) {
  if (learning_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      Learn(nullptr);
      return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
      const TControlValue* value = learning_;
      Learn(nullptr);
      map_->Remove(*value);
      return true;
    }
    return false;
  }
  if (IsCtrlClick(event)) {
    auto it = widgets_.find(watched);
    if (it == widgets_.end()) return false;
    // The click is the learning's, not the control's: a check box stays as
    // it is.
    if (event->type() == QEvent::MouseButtonPress) Learn(it->second);
    return true;
  }
  return false;
}

void TMidiControl::ShowMap() {
  for (const TControlValue& value : ControlValues())
    if (value.Settable) Show(value);
}

void TMidiControl::Show(const TControlValue& value) {
  const TMidiSource* source = map_->SourceOf(value);
  std::string midi;
  if (learning_ == &value) midi = "MIDI: move a knob or press a pad (Esc cancels)";
  else if (source) midi = "MIDI: " + MidiSourceText(*source);

  if (value.Kind == TValueKind::Choice) {
    for (const TValueChoice& choice : value.Choices)
      SetTip(ChoiceRadio(scheme_, choice), TipWith(choice.Hint, midi));
  } else {
    SetTip(value.Control(scheme_), TipWith(value.Hint, midi));
  }

  // The mark sits in the top right corner of the box or check box, or of
  // the choice's title, and lets clicks through.
  TQVWin* holder =
      value.Kind == TValueKind::Choice ? value.LabelElement(scheme_) : value.Control(scheme_);
  QWidget* owner = holder ? holder->Control() : nullptr;
  QPointer<QWidget>& mark = marks_[&value];
  if (midi.empty() || !owner) {
    if (mark) mark->hide();
    return;
  }
  if (!mark) {
    // A label, which draws the background its style sheet gives whatever
    // colours the control it sits on has.
    mark = new QLabel(owner);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->resize(kMarkSide, kMarkSide);
  }
  // Magenta and orange stand out on every colour of the window's controls
  // (green, blue, cyan, yellow, grey).
  mark->setStyleSheet(learning_ == &value ? "background: #ff8c00; border: 1px solid #202020;"
                                          : "background: #e0007a; border: 1px solid #202020;");
  mark->move(owner->width() - kMarkSide - 1, 1);
  mark->raise();
  mark->show();
}

bool OpenMidiInput(TMidiInput& input, TMidiApi api, const std::string& connectTo,
                   std::shared_ptr<TMidiRoute> route, std::string* error) {
  return input.Open(
      api, connectTo,
      [route](const TMidiMessage& message) {
        // The route is read on the GUI thread only; a message that comes
        // before the window, or after it, is dropped there.
        PostToGuiThread([route, message] {
          if (route->Control) route->Control->Receive(message);
        });
      },
      error);
}
