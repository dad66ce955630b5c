#include "schemes/control_values.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "elements/controls/button.h"
#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/label.h"
#include "elements/controls/radio_button.h"
#include "elements/media/bass_stream_create_file.h"
#include "elements/media/beat_detector.h"
#include "engine/container.h"
#include "engine/convert.h"
#include "platform/audio/audio_engine.h"
#include "platform/desktop/ui_text.h"
#include "schemes/audio_player_scheme.h"
#include "schemes/control_window_scheme.h"
#include "schemes/sound_burst_source_scheme.h"
#include "schemes/source_selector_scheme.h"

namespace {
using TScheme = TClassMainForm_1FF8B90;
using TSelector = TClassChildPanelEx_3B55A10;

// The control and the element showing its label, as two accessors.
#define FB_CONTROL(member) [](TScheme& s) -> TQVWin* { return s.member; }
#define FB_NO_CONTROL [](TScheme&) -> TQVWin* { return nullptr; }

constexpr TValueChoice kSources[] = {
    {"picture", "картинка", "Фон — картинка JPG", &TSelector::PictureRadio},
    {"video", "видео", "Фон — видеоклип (его кадры из окна видео буфера)", &TSelector::VideoRadio},
    {"camera", "Камера", "Фон — первая веб-камера", &TSelector::CameraRadio},
};

constexpr TValueChoice kSoundEvents[] = {
    {"bursts", "всплески",
     "Кадр в конце каждого всплеска звука (громче 5000, затем 100 тихих отсчётов)", nullptr,
     &TScheme::BurstEventsRadio},
    {"beats", "каждая доля", "Кадр на каждой доле такта: темп и доли слышны в музыке", nullptr,
     &TScheme::BeatEventsRadio},
    {"second_beats", "каждая вторая доля", "Кадр на каждой второй доле такта", nullptr,
     &TScheme::SecondBeatEventsRadio},
    {"half_beats", "каждая полудоля", "Кадр на каждой доле и посередине между долями", nullptr,
     &TScheme::HalfBeatEventsRadio},
    {"onsets", "каждый удар", "Кадр на каждом ударе (начале звука): барабане, ноте, слоге", nullptr,
     &TScheme::OnsetEventsRadio},
};

TQVBeatDetector& Beats(TScheme& s) { return BeatDetectorOf(s); }
std::string ReadBeats(TScheme& s) { return std::to_string(Beats(s).Beats()); }
std::string ReadOnsets(TScheme& s) { return std::to_string(Beats(s).Onsets()); }
std::string ReadConfidence(TScheme& s) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", Beats(s).Confidence());
  return text;
}

constexpr int32_t kAny = INT32_MIN;
constexpr int32_t kAll = INT32_MAX;

// "play": the stored track starts, as "I>" starts it, but only when nothing
// plays (stopped with "[o]", played to its end, not yet started), so that
// a controller's play never cuts into the track that plays.
void PlayWhenSilent(TScheme& s) {
  auto* player = static_cast<TAudioPlayerScheme*>(s.AudioPlayer->Current->Scheme);
  const uint32_t stream = player ? player->TrackStream->StreamHandle() : 0;
  if (stream != 0 && Audio().IsPlaying(stream)) return;
  static_cast<QAbstractButton*>(s.RestartButton->Control())->click();
}

// A tap on the beat, as the T key taps it; and the taps cleared (Shift+T).
void TapTempo(TScheme& s) {
  TData v;
  s.BurstSource->Input(v, sound_burst_source::kTap);
}
void ClearTaps(TScheme& s) {
  TData v;
  s.BurstSource->Input(v, sound_burst_source::kClearTaps);
}

constexpr int kReadOnlyLookMs = 250;

// clang-format off
const TControlValue kValues[] = {
    {"division", TValueKind::Number, true, "степень деления картинки",
     "Во сколько раз плитка меньше картинки по ширине и высоте: целое число, в начале 6", kAny,
     kAll, FB_CONTROL(DivisionBox), FB_CONTROL(DivisionLabel), {}},
    {"source_width", TValueKind::Number, true, "исходная ширина",
     "Ширина окна источника в точках: целое число до 1024, в начале 200", kAny, kMaxSourceSide,
     FB_CONTROL(SourceWidthBox), FB_CONTROL(SourceWidthLabel), {}},
    {"source_height", TValueKind::Number, true, "исходная высота",
     "Высота окна источника в точках: целое число до 1024, в начале 200", kAny, kMaxSourceSide,
     FB_CONTROL(SourceHeightBox), FB_CONTROL(SourceHeightLabel), {}},
    {"frame_period_ms", TValueKind::Number, true, "частота кадров от тайчера в мс",
     "Период таймера кадров в мс: целое число, в начале 100 (10 кадров в секунду)", kAny, kAll,
     FB_CONTROL(FramePeriodBox), FB_CONTROL(FramePeriodLabel), {}},
    {"intensity", TValueKind::Number, true, "Интенсивность рандомаизинга",
     "Плиток за кадр на одну меньше этого числа: целое число до 1000, в начале 20", kAny,
     kMaxIntensity, FB_CONTROL(IntensityBox), FB_CONTROL(IntensityLabel), {}},
    {"frames_from_sound", TValueKind::Switch, true,
     "источник генерации событий кадров [ ]таймер / [v]звук",
     "Выключено: кадры идут от таймера; включено: от всплесков звука у микрофона", 0, 1,
     FB_CONTROL(SoundFramesCheck), FB_CONTROL(SoundFramesCheck), {}},
    {"random_placement", TValueKind::Switch, true, "Рандомайзинг размещения",
     "Включено: плитки ложатся в случайные места окна вывода", 0, 1,
     FB_CONTROL(PlaceRandomCheck), FB_CONTROL(PlaceRandomCheck), {}},
    {"random_sampling", TValueKind::Switch, true, "Рандомайзинг выборки",
     "Включено: плитки вырезаются из случайных мест картинки", 0, 1,
     FB_CONTROL(SampleRandomCheck), FB_CONTROL(SampleRandomCheck), {}},
    {"filters", TValueKind::Switch, true, "фильры вкл/выкл",
     "Включено: плитки размываются (и светятся, и в негативе, если отмечено); выключено: "
     "рисуются как есть",
     0, 1, FB_CONTROL(FiltersCheck), FB_CONTROL(FiltersCheck), {}},
    {"random_filters", TValueKind::Switch, true, "рандом фильров",
     "С включёнными фильтрами: случай решает для каждой плитки, фильтровать ли её", 0, 1,
     FB_CONTROL(RandomFilterCheck), FB_CONTROL(RandomFilterCheck), {}},
    {"blur_radius", TValueKind::Number, true, "размытие",
     "Радиус размытия плиток в точках (с включёнными фильтрами): целое число, в начале 5", kAny,
     kAll, FB_CONTROL(BlurBox), FB_CONTROL(BlurLabel), {}},
    {"glow", TValueKind::Switch, true, "свечение",
     "С включёнными фильтрами: размытые плитки светятся", 0, 1, FB_CONTROL(GlowCheck),
     FB_CONTROL(GlowCheck), {}},
    {"negative", TValueKind::Switch, true, "негатив",
     "С включёнными фильтрами: плитки рисуются в негативе", 0, 1, FB_CONTROL(NegativeCheck),
     FB_CONTROL(NegativeCheck), {}},
    {"pictures", TValueKind::Switch, true, "вкл/выкл 2х картинок",
     "Включено: поверх плиток движутся две картинки", 0, 1, FB_CONTROL(PicturesCheck),
     FB_CONTROL(PicturesCheck), {}},
    {"rotation", TValueKind::Switch, true, "поворот",
     "Включено: движущиеся картинки поворачиваются", 0, 1, FB_CONTROL(RotationCheck),
     FB_CONTROL(RotationCheck), {}},
    {"picture_width", TValueKind::Number, true, "ширина",
     "Ширина двух движущихся картинок в точках: целое число до 1024, в начале 200", kAny,
     kMaxPictureSide, FB_CONTROL(PictureWidthBox), FB_CONTROL(PictureWidthLabel), {}},
    {"picture_height", TValueKind::Number, true, "высота",
     "Высота двух движущихся картинок в точках: целое число до 1024, в начале 200", kAny,
     kMaxPictureSide, FB_CONTROL(PictureHeightBox), FB_CONTROL(PictureHeightLabel), {}},
    {"step", TValueKind::Number, true, "шаг",
     "Шаг движущихся картинок за кадр в точках: целое число, в начале 10", kAny, kAll,
     FB_CONTROL(StepBox), FB_CONTROL(StepLabel), {}},
    {"tag_delay_ms", TValueKind::Number, true, "задержка показа тегов в мс",
     "Сколько мс показываются название и исполнитель трека: целое число, в начале 10000", kAny,
     kAll, FB_CONTROL(TagDelayBox), FB_CONTROL(TagDelayLabel), {}},
    {"sound_events", TValueKind::Choice, true, "события кадров от звука", "", 0,
     static_cast<int32_t>(std::size(kSoundEvents)) - 1, FB_NO_CONTROL,
     FB_CONTROL(SoundEventsTitle), kSoundEvents},
    // Last of the settings: choosing a source starts a camera or a clip,
    // which should see the other values already in place.
    {"source", TValueKind::Choice, true, "Источник фонового изображения", "", 0,
     static_cast<int32_t>(std::size(kSources)) - 1, FB_NO_CONTROL, FB_CONTROL(BackgroundTitle),
     kSources},
    {"restart", TValueKind::Action, true, "I>", "рестарт проигрывания внутреннего аудио", 0, 1,
     FB_CONTROL(RestartButton), FB_CONTROL(RestartButton), {}},
    {"stop", TValueKind::Action, true, "[o]", "останов проигрывания аудио", 0, 1,
     FB_CONTROL(StopButton), FB_CONTROL(StopButton), {}},
    // The actions without a button of their own have no label in the
    // window either: theirs names them on the remote page and in --help.
    {"play", TValueKind::Action, true, "пуск",
     "старт внутреннего аудио, когда ничего не играет", 0, 1, FB_NO_CONTROL,
     FB_NO_CONTROL, {}, nullptr, &PlayWhenSilent},
    {"tap", TValueKind::Action, true, "удар темпа",
     "Удар на долю: два удара и больше задают темп и долю (клавиша T)", 0, 1, FB_NO_CONTROL,
     FB_NO_CONTROL, {}, nullptr, &TapTempo},
    {"clear_taps", TValueKind::Action, true, "сброс темпа",
     "Отстуканный темп сброшен: снова слышен темп музыки (Shift+T)", 0, 1, FB_NO_CONTROL,
     FB_NO_CONTROL, {}, nullptr, &ClearTaps},
    {"burst_count", TValueKind::Number, false, "Счётчик возмущений звука",
     "Сколько всплесков звука услышал микрофон с начала работы", 0, kAll,
     FB_CONTROL(BurstCountBox), FB_CONTROL(BurstCountLabel), {}},
    {"tempo", TValueKind::Text, false, "темп",
     "Темп музыки у микрофона в ударах в минуту; «—», пока ровного ритма не слышно. Клавиша T "
     "отстукивает темп (два удара и больше), Shift+T сбрасывает отстуканное",
     0, 0, FB_CONTROL(TempoBox), FB_CONTROL(TempoLabel), {}},
    {"beat", TValueKind::Text, false, "доли", "Сколько долей такта услышано (или пришло из сеанса Link)",
     0, 0, FB_NO_CONTROL, FB_NO_CONTROL, {}, &ReadBeats},
    {"onset", TValueKind::Text, false, "удары", "Сколько ударов (начал звуков) услышано", 0, 0,
     FB_NO_CONTROL, FB_NO_CONTROL, {}, &ReadOnsets},
    {"confidence", TValueKind::Text, false, "уверенность",
     "Насколько ровен слышимый темп: от 0 до 1", 0, 0, FB_NO_CONTROL, FB_NO_CONTROL, {},
     &ReadConfidence},
};
// clang-format on

#undef FB_CONTROL
#undef FB_NO_CONTROL

TSelector& Selector(TScheme& s) {
  return *static_cast<TSelector*>(s.SourceSelector->Current->Scheme);
}

QLineEdit* Box(TQVWin* control) { return static_cast<QLineEdit*>(control->Control()); }
QAbstractButton* Button(TQVWin* control) {
  return static_cast<QAbstractButton*>(control->Control());
}

// Words (names, switches, choices) count the same in either case, as a
// hand that writes "TRUE" means what one writing "Picture" does.
std::string Lower(std::string word) {
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

bool ParseSwitch(const std::string& text, bool& on) {
  const std::string value = Lower(text);
  if (value == "true" || value == "yes" || value == "on" || value == "1") on = true;
  else if (value == "false" || value == "no" || value == "off" || value == "0") on = false;
  else return false;
  return true;
}

const TValueChoice* FindChoice(const TControlValue& value, const std::string& text) {
  for (const TValueChoice& choice : value.Choices)
    if (Lower(text) == choice.Name) return &choice;
  return nullptr;
}

// "picture, video or camera".
std::string ChoiceNames(const TControlValue& value) {
  std::string names;
  for (size_t i = 0; i < value.Choices.size(); ++i) {
    if (i > 0) names += i + 1 == value.Choices.size() ? " or " : ", ";
    names += value.Choices[i].Name;
  }
  return names;
}

// Types `text` into the box as a person would (the box's own checks
// apply) and answers "" or why the box did not take it. The number is read
// as the box reads it, so what would wrap past 32 bits or lies beyond the
// box's range is refused here, by the same reading, and never typed.
std::string SetNumber(TQVEdit* edit, const std::string& text) {
  QLineEdit* box = Box(edit);
  int64_t wanted = 0;
  switch (
      ParseWholeNumber(text, TNumberSyntax::NumberBox, edit->MinValue, edit->MaxValue, wanted)) {
    case TNumberCheck::NotANumber: return "not a whole number: '" + ShownText(text) + "'";
    case TNumberCheck::OutOfRange:
      return "out of range: '" + ShownText(text) + "' (the box takes " +
             std::to_string(edit->MinValue) + " to " + std::to_string(edit->MaxValue) +
             "; it keeps " + box->text().toStdString() + ")";
    case TNumberCheck::Valid: break;
  }
  box->selectAll();
  box->insert(QString::number(wanted));
  // No undo step is kept: a controller setting the box a thousand times a
  // second would otherwise grow its history (and the memory) for ever.
  // The same text again drops the history and changes nothing else.
  box->setText(box->text());
  int32_t now = 0;
  if (!ParseEditInteger(box->text().toStdString(), now) || now != wanted)
    return "the box does not take " + std::to_string(wanted) + " (it keeps " +
           box->text().toStdString() + ")";
  return "";
}
}  // namespace

std::span<const TControlValue> ControlValues() { return kValues; }

const TControlValue* FindControlValue(const std::string& name) {
  const std::string lower = Lower(name);
  for (const TControlValue& value : kValues)
    if (lower == value.Name) return &value;
  return nullptr;
}

QString EnglishLabel(const TControlValue& value) { return UiTextIn("en", value.Label); }

TQVBeatDetector& BeatDetectorOf(TScheme& scheme) {
  return *static_cast<TSoundBurstSourceScheme*>(scheme.BurstSource->Current->Scheme)->BeatDetector;
}

TQVRadioButton* ChoiceRadio(TScheme& scheme, const TValueChoice& choice) {
  return choice.FormRadio ? scheme.*choice.FormRadio : Selector(scheme).*choice.Radio;
}

std::string ReadControlValue(TScheme& scheme, const TControlValue& value) {
  switch (value.Kind) {
    case TValueKind::Number: {
      int32_t number = 0;
      if (!ParseEditInteger(Box(value.Control(scheme))->text().toStdString(), number)) number = 0;
      return std::to_string(number);
    }
    case TValueKind::Switch: return Button(value.Control(scheme))->isChecked() ? "true" : "false";
    case TValueKind::Choice:
      for (const TValueChoice& choice : value.Choices)
        if (Button(ChoiceRadio(scheme, choice))->isChecked()) return choice.Name;
      return "";
    case TValueKind::Text:
      if (value.Read) return value.Read(scheme);
      return Box(value.Control(scheme))->text().toStdString();
    case TValueKind::Action: return "";
  }
  return "";
}

bool InPresets(const TControlValue& value) {
  return value.Settable && value.Kind != TValueKind::Action;
}

std::string CheckControlWord(const TControlValue& value, const std::string& text) {
  if (value.Kind == TValueKind::Action) {
    bool on = false;
    if (!text.empty() && !ParseSwitch(text, on))
      return "not a press (true) or a release (false): '" + ShownText(text) + "'";
  } else if (value.Kind == TValueKind::Switch) {
    bool on = false;
    if (!ParseSwitch(text, on)) return "not true or false: '" + ShownText(text) + "'";
  } else if (value.Kind == TValueKind::Choice) {
    if (!FindChoice(value, text))
      return "not " + ChoiceNames(value) + ": '" + ShownText(text) + "'";
  }
  return "";
}

std::string SetControlValue(TScheme& scheme, const TControlValue& value, const std::string& text) {
  if (!value.Settable || value.Kind == TValueKind::Text) return "only shown, never set";
  if (value.Kind == TValueKind::Number)
    return SetNumber(static_cast<TQVEdit*>(value.Control(scheme)), text);
  const std::string why = CheckControlWord(value, text);
  if (!why.empty()) return why;
  if (value.Kind == TValueKind::Action) {
    bool pressed = true;
    if (!text.empty()) ParseSwitch(text, pressed);
    if (!pressed) return "";
    if (value.Press) value.Press(scheme);
    else Button(value.Control(scheme))->click();
  } else if (value.Kind == TValueKind::Switch) {
    bool on = false;
    ParseSwitch(text, on);
    QAbstractButton* box = Button(value.Control(scheme));
    if (box->isChecked() != on) box->click();
  } else {
    QAbstractButton* radio = Button(ChoiceRadio(scheme, *FindChoice(value, text)));
    if (!radio->isChecked()) radio->click();
  }
  return "";
}

int32_t BringIntoRange(const TControlValue& value, int64_t number) {
  return static_cast<int32_t>(std::clamp<int64_t>(number, value.Min, value.Max));
}

std::string SetControlNumber(TScheme& scheme, const TControlValue& value, int64_t number) {
  const int32_t n = BringIntoRange(value, number);
  switch (value.Kind) {
    case TValueKind::Number: return SetControlValue(scheme, value, std::to_string(n));
    case TValueKind::Switch:
    case TValueKind::Action: return SetControlValue(scheme, value, n ? "true" : "false");
    case TValueKind::Choice:
      if (value.Choices.empty()) return "no choices";
      return SetControlValue(scheme, value, value.Choices[static_cast<size_t>(n)].Name);
    case TValueKind::Text: return "only shown, never set";
  }
  return "";
}

void WatchControlValue(TScheme& scheme, const TControlValue& value, QObject* context,
                       std::function<void()> changed) {
  switch (value.Kind) {
    case TValueKind::Number:
    case TValueKind::Text:
      // What no box shows changes with every block heard, on the recording
      // thread: looked at four times a second, told when it changed.
      if (!value.Control(scheme)) {
        if (!value.Read) return;
        auto* timer = new QTimer(context);
        auto last = std::make_shared<std::string>(value.Read(scheme));
        QObject::connect(timer, &QTimer::timeout, context,
                         [&scheme, read = value.Read, last, changed] {
                           std::string now = read(scheme);
                           if (now == *last) return;
                           *last = std::move(now);
                           changed();
                         });
        timer->start(kReadOnlyLookMs);
        return;
      }
      QObject::connect(Box(value.Control(scheme)), &QLineEdit::textChanged, context,
                       [changed](const QString&) { changed(); });
      return;
    case TValueKind::Switch:
      QObject::connect(Button(value.Control(scheme)), &QAbstractButton::toggled, context,
                       [changed](bool) { changed(); });
      return;
    case TValueKind::Choice:
      // The button that leaves and the one that comes both toggle: the
      // change is told once, when the new one is on.
      for (const TValueChoice& choice : value.Choices)
        QObject::connect(Button(ChoiceRadio(scheme, choice)), &QAbstractButton::toggled, context,
                         [changed](bool on) {
                           if (on) changed();
                         });
      return;
    case TValueKind::Action:
      if (TQVWin* button = value.Control(scheme))
        QObject::connect(Button(button), &QAbstractButton::clicked, context,
                         [changed](bool) { changed(); });
      return;
  }
}

std::string ShownText(const std::string& text) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    if (c < 0x80) length = 1;
    else if (c >= 0xC2 && c < 0xE0) length = 2;
    else if (c >= 0xE0 && c < 0xF0) length = 3;
    else if (c >= 0xF0 && c < 0xF5) length = 4;
    bool whole = length > 0 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    const bool control = c < 0x20 || c == 0x7F ||
                         (whole && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (!whole || control) {
      const size_t n = whole ? length : 1;
      for (size_t k = 0; k < n; ++k) escape(static_cast<unsigned char>(text[i + k]));
      i += n;
      continue;
    }
    out.append(text, i, length);
    i += length;
  }
  return out;
}

void SetControlValueHints(TScheme& scheme) {
  for (const TControlValue& value : kValues) {
    if (TQVWin* control = value.Control(scheme)) control->Hint = value.Hint;
    for (const TValueChoice& choice : value.Choices)
      if (choice.FormRadio) (scheme.*choice.FormRadio)->Hint = choice.Hint;
  }
}

void SetControlValueHints(TSelector& selector) {
  for (const TControlValue& value : kValues)
    for (const TValueChoice& choice : value.Choices)
      if (choice.Radio) (selector.*choice.Radio)->Hint = choice.Hint;
}
