#include "app/preset.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
#include "engine/convert.h"
#include "platform/process/file_reader.h"
#include "platform/process/file_writer.h"
#include "schemes/control_window_scheme.h"
#include "schemes/source_selector_scheme.h"

namespace {
using TScheme = TClassMainForm_1FF8B90;

enum class TKind { Number, Switch };

struct TKey {
  const char* Name;
  TKind Kind;
  TQVWin* (*Control)(TScheme&);
};

// In the order a person reads the control window: the mosaic and the
// frames, the filters, the moving pictures, the tags.
const TKey kKeys[] = {
    {"division", TKind::Number, [](TScheme& s) -> TQVWin* { return s.DivisionBox; }},
    {"source_width", TKind::Number, [](TScheme& s) -> TQVWin* { return s.SourceWidthBox; }},
    {"source_height", TKind::Number, [](TScheme& s) -> TQVWin* { return s.SourceHeightBox; }},
    {"frame_period_ms", TKind::Number, [](TScheme& s) -> TQVWin* { return s.FramePeriodBox; }},
    {"intensity", TKind::Number, [](TScheme& s) -> TQVWin* { return s.IntensityBox; }},
    {"frames_from_sound", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.SoundFramesCheck; }},
    {"random_placement", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.PlaceRandomCheck; }},
    {"random_sampling", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.SampleRandomCheck; }},
    {"filters", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.FiltersCheck; }},
    {"random_filters", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.RandomFilterCheck; }},
    {"blur_radius", TKind::Number, [](TScheme& s) -> TQVWin* { return s.BlurBox; }},
    {"glow", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.GlowCheck; }},
    {"negative", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.NegativeCheck; }},
    {"pictures", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.PicturesCheck; }},
    {"rotation", TKind::Switch, [](TScheme& s) -> TQVWin* { return s.RotationCheck; }},
    {"picture_width", TKind::Number, [](TScheme& s) -> TQVWin* { return s.PictureWidthBox; }},
    {"picture_height", TKind::Number, [](TScheme& s) -> TQVWin* { return s.PictureHeightBox; }},
    {"step", TKind::Number, [](TScheme& s) -> TQVWin* { return s.StepBox; }},
    {"tag_delay_ms", TKind::Number, [](TScheme& s) -> TQVWin* { return s.TagDelayBox; }},
};
constexpr const char* kSourceKey = "source";

struct TSource {
  const char* Name;
  TQVRadioButton* TClassChildPanelEx_3B55A10::*Radio;
};
const TSource kSources[] = {
    {"picture", &TClassChildPanelEx_3B55A10::PictureRadio},
    {"video", &TClassChildPanelEx_3B55A10::VideoRadio},
    {"camera", &TClassChildPanelEx_3B55A10::CameraRadio},
};

TClassChildPanelEx_3B55A10& Selector(TScheme& s) {
  return *static_cast<TClassChildPanelEx_3B55A10*>(s.SourceSelector->Current->Scheme);
}

QLineEdit* Box(TScheme& s, const TKey& key) { return static_cast<QLineEdit*>(key.Control(s)->Control()); }
QAbstractButton* Button(TQVWin* control) { return static_cast<QAbstractButton*>(control->Control()); }

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Words (keys, switches, sources) count the same in either case, as a hand
// that writes "TRUE" means what one writing "Picture" does.
std::string Lower(std::string word) {
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word;
}

// What the file holds, as a problem line may show it on a terminal: control
// characters (C0, DEL, C1) and bytes that are no UTF-8 become "\xNN", so a
// value cannot move the cursor, clear the screen or retitle the window.
std::string Shown(const std::string& text) {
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

bool ParseSwitch(const std::string& text, bool& on) {
  const std::string value = Lower(text);
  if (value == "true" || value == "yes" || value == "on" || value == "1") on = true;
  else if (value == "false" || value == "no" || value == "off" || value == "0") on = false;
  else return false;
  return true;
}

// Types `value` into the box as a person would (the box's own checks
// apply) and answers "" or why the box did not take it. The number is read
// as the box reads it, so what would wrap past 32 bits or lies beyond the
// box's range is refused here, by the same reading, and never typed.
std::string SetNumber(TQVEdit* edit, const std::string& value) {
  QLineEdit* box = static_cast<QLineEdit*>(edit->Control());
  int64_t wanted = 0;
  switch (ParseWholeNumber(value, TNumberSyntax::NumberBox, edit->MinValue, edit->MaxValue,
                           wanted)) {
    case TNumberCheck::NotANumber: return "not a whole number: '" + Shown(value) + "'";
    case TNumberCheck::OutOfRange:
      return "out of range: '" + Shown(value) + "' (the box takes " +
             std::to_string(edit->MinValue) + " to " + std::to_string(edit->MaxValue) +
             "; it keeps " + box->text().toStdString() + ")";
    case TNumberCheck::Valid: break;
  }
  box->selectAll();
  box->insert(QString::number(wanted));
  int32_t now = 0;
  if (!ParseEditInteger(box->text().toStdString(), now) || now != wanted)
    return "the box does not take " + std::to_string(wanted) + " (it keeps " +
           box->text().toStdString() + ")";
  return "";
}
}  // namespace

std::string PresetOf(TScheme& scheme) {
  std::ostringstream out;
  out << "# Flickerbox preset: the control window's values\n";
  for (const TKey& key : kKeys) {
    out << key.Name << " = ";
    if (key.Kind == TKind::Number) {
      int32_t value = 0;
      // A box that holds only the beginning of a number ("-") stands for 0.
      if (!ParseEditInteger(Box(scheme, key)->text().toStdString(), value)) value = 0;
      out << value << '\n';
    } else {
      out << (Button(key.Control(scheme))->isChecked() ? "true" : "false") << '\n';
    }
  }
  for (const TSource& source : kSources)
    if (Button(Selector(scheme).*source.Radio)->isChecked())
      out << kSourceKey << " = " << source.Name << '\n';
  return out.str();
}

std::vector<std::string> ApplyPreset(TScheme& scheme, const std::string& text) {
  std::vector<std::string> problems;
  // A byte-order mark, as some editors write before UTF-8, is no part of
  // the first key.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(std::string_view(text).substr(0, 3) == kByteOrderMark
                               ? text.substr(kByteOrderMark.size())
                               : text);
  std::string line;
  const TSource* chosen = nullptr;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(where + "not a 'key = value' line: '" + Shown(line) + "'");
      continue;
    }
    const std::string written = Trim(line.substr(0, eq));
    const std::string name = Lower(written);
    const std::string value = Trim(line.substr(eq + 1));
    if (name == kSourceKey) {
      const TSource* found = nullptr;
      for (const TSource& source : kSources)
        if (Lower(value) == source.Name) found = &source;
      if (found) chosen = found;
      else
        problems.push_back(where + name + ": not picture, video or camera: '" + Shown(value) + "'");
      continue;
    }
    const TKey* key = nullptr;
    for (const TKey& k : kKeys)
      if (name == k.Name) key = &k;
    if (!key) {
      problems.push_back(where + "unknown key '" + Shown(written) + "' (ignored)");
      continue;
    }
    std::string why;
    if (key->Kind == TKind::Number) {
      why = SetNumber(static_cast<TQVEdit*>(key->Control(scheme)), value);
    } else {
      bool on = false;
      if (!ParseSwitch(value, on)) why = "not true or false: '" + Shown(value) + "'";
      else if (Button(key->Control(scheme))->isChecked() != on) Button(key->Control(scheme))->click();
    }
    if (!why.empty()) problems.push_back(where + name + ": " + why);
  }
  // The source last: choosing one starts a camera or a clip, which should
  // see the other values already in place.
  if (chosen) {
    QAbstractButton* radio = Button(Selector(scheme).*chosen->Radio);
    if (!radio->isChecked()) radio->click();
  }
  return problems;
}

std::string ChosenSource(TScheme& scheme) {
  for (const TSource& source : kSources)
    if (Button(Selector(scheme).*source.Radio)->isChecked()) return source.Name;
  return "";
}

bool ChooseSource(TScheme& scheme, const std::string& name) {
  for (const TSource& source : kSources) {
    if (name != source.Name) continue;
    QAbstractButton* radio = Button(Selector(scheme).*source.Radio);
    if (!radio->isChecked()) radio->click();
    return true;
  }
  return false;
}

bool ReadPresetFile(const std::string& path, std::string* text, std::string* error) {
  std::string reason;
  switch (ReadFileBounded(path, kMaxPresetBytes, text, &reason)) {
    case TFileRead::Ok:
      return true;
    case TFileRead::NotRegular:
      *error = "the preset is not a file: " + path;
      return false;
    case TFileRead::TooLarge:
      *error = "the preset is too large (a preset is a few lines): " + path;
      return false;
    case TFileRead::Missing:
    case TFileRead::CannotOpen:
    case TFileRead::ReadFailed:
      break;
  }
  *error = "cannot read the preset " + path + ": " + reason;
  return false;
}

bool WritePresetFile(const std::string& path, const std::string& text, std::string* error) {
  std::string reason;
  if (WriteFileWhole(path, text, &reason)) return true;
  *error = "cannot write the preset " + path + ": " + reason;
  return false;
}
