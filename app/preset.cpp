#include "app/preset.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "elements/controls/check_box.h"
#include "elements/controls/edit.h"
#include "elements/controls/radio_button.h"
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

bool ParseSwitch(std::string value, bool& on) {
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (value == "true" || value == "yes" || value == "on" || value == "1") on = true;
  else if (value == "false" || value == "no" || value == "off" || value == "0") on = false;
  else return false;
  return true;
}

// Types `value` into the box as a person would (the box's own checks
// apply) and answers "" or why the box did not take it.
std::string SetNumber(QLineEdit* box, const std::string& value) {
  int32_t wanted = 0;
  if (!ParseEditInteger(value, wanted)) return "not a whole number: '" + value + "'";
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
  std::istringstream lines(text);
  std::string line;
  const TSource* chosen = nullptr;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      problems.push_back(where + "not a 'key = value' line: '" + line + "'");
      continue;
    }
    const std::string name = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (name == kSourceKey) {
      const TSource* found = nullptr;
      for (const TSource& source : kSources)
        if (value == source.Name) found = &source;
      if (found) chosen = found;
      else problems.push_back(where + name + ": not picture, video or camera: '" + value + "'");
      continue;
    }
    const TKey* key = nullptr;
    for (const TKey& k : kKeys)
      if (name == k.Name) key = &k;
    if (!key) {
      problems.push_back(where + "unknown key '" + name + "' (ignored)");
      continue;
    }
    std::string why;
    if (key->Kind == TKind::Number) {
      why = SetNumber(Box(scheme, *key), value);
    } else {
      bool on = false;
      if (!ParseSwitch(value, on)) why = "not true or false: '" + value + "'";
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
