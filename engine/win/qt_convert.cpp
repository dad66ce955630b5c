#include "engine/win/qt_convert.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "engine/text_utils.h"
#include "platform/pixels/system_colors.h"

QColor ToQColor(uint32_t color) {
  const uint32_t c = ResolveColor(color);
  // Red is the lowest byte: a resolved value of 0x000080FF gives red 255, green 128, blue 0.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QString FamilyFor(const std::string& windowsName) {
  const QString name = ToQString(windowsName);
  struct Substitute {
    const char* windows;
    const char* here;
  };
  static const Substitute substitutes[] = {
      {"Courier New", "Liberation Mono"},
      {"Courier", "Liberation Mono"},
      {"Arial", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Tahoma", "DejaVu Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Microsoft Sans Serif", "Liberation Sans"},
      {"Verdana", "DejaVu Sans"},
      {"Impact", "Liberation Sans Narrow"},
  };
  for (const Substitute& s : substitutes)
    if (name.compare(QLatin1String(s.windows), Qt::CaseInsensitive) == 0)
      return QString::fromLatin1(s.here);
  return name;
}

QFont FontFromRec(const TFontRec& rec) {
  QFont font;
  if (!rec.Name.empty()) font.setFamily(FamilyFor(rec.Name));
  // Only the magnitude is used, because setPixelSize needs a positive number; a size of 0 or less
  // keeps Qt's default.
  if (rec.Size > 0) font.setPixelSize(std::abs(FontSizeToHeight(rec.Size)));
  font.setBold(rec.Style & fsBold);
  font.setItalic(rec.Style & fsItalic);
  font.setUnderline(rec.Style & fsUnderline);
  font.setStrikeOut(rec.Style & fsStrikeOut);
  return font;
}

void KeepSystemMarkColours(QWidget* button) {
  // This palette belongs to the widget's class, so a caption colour set on the widget itself does
  // not show up in it.
  const QPalette system = QApplication::palette(button);
  QPalette palette = button->palette();
  palette.setColor(QPalette::Text, system.color(QPalette::Text));
  palette.setColor(QPalette::Base, system.color(QPalette::Base));
  button->setPalette(palette);
}
