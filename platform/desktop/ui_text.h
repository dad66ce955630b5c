#pragma once
// The language of the texts a person reads in the windows. Every caption,
// tooltip, message box text and dialog title goes through UiText on its
// way to a widget. Without a translation loaded (the default, and "ru")
// the texts are the program's own Russian ones, unchanged; with English
// loaded each of them comes out in English, from the compiled translation
// that the build makes of resources/translations/flickerbox_en.ts with
// Qt's lrelease. Any other text (a number, a file name, a track's title)
// has no entry there and passes unchanged.
//
// Contract
// - UseUiLanguage: GUI thread, after the QApplication exists and before the
//   windows are built (texts are translated when they are set). False for
//   a language without a translation (one line says which exist).
// - UiText, UiTextIn: any thread that may build QStrings; read only.

#include <QString>

#include <string>

// "ru" and "en".
bool UseUiLanguage(const std::string& language);
QString UiText(const std::string& text);
// The text in `language` ("ru" or "en") whatever the windows speak: for
// naming a control in both languages. Any thread.
QString UiTextIn(const std::string& language, const std::string& text);
