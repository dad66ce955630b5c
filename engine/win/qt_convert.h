#pragma once
// Conversions between the engine's values and Qt's: colours, fonts, texts.
// GUI thread only (fonts and the palette belong to the GUI).

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <string>

#include "engine/data.h"

// 0x00BBGGRR (system colours resolved) to a QColor.
QColor ToQColor(uint32_t color);

// The installed family that stands in for a Windows font name: Liberation
// fonts for Courier New, Arial and Times New Roman (metric-compatible) and
// for MS Sans Serif (close in width, so captions fit the sizes laid out for
// it), Liberation Sans Narrow for Impact (fontconfig would pick a symbol
// font), DejaVu Sans for Tahoma and Verdana; other names are kept.
QString FamilyFor(const std::string& windowsName);
// The QFont for a font record: the family above, the pixel height that the
// point size gives at the screen's resolution, and the style bits.
QFont FontFromRec(const TFontRec& rec);

class QWidget;
// Gives a check mark or radio dot the system's colours in its box, whatever
// colour the widget's caption was given.
void KeepSystemMarkColours(QWidget* button);

inline QString ToQString(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQString(const QString& s) { return s.toUtf8().toStdString(); }
