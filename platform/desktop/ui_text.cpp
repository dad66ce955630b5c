#include "platform/desktop/ui_text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace {
// The context of every entry of the translation files.
constexpr const char* kContext = "Flickerbox";
// Owned by the application, so that it lives exactly as long.
QPointer<QTranslator> gTranslator;  // GUI thread only
}  // namespace

bool UseUiLanguage(const std::string& language) {
  if (language != "ru" && language != "en") return false;
  if (!QCoreApplication::instance()) return false;
  if (gTranslator) {
    QCoreApplication::removeTranslator(gTranslator);
    delete gTranslator;
  }
  if (language == "ru") return true;
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral(":/i18n/flickerbox_en.qm"))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  gTranslator = translator;
  return true;
}

QString UiText(const std::string& text) {
  if (text.empty()) return QString();
  return QCoreApplication::translate(kContext, text.c_str());
}

QString UiTextIn(const std::string& language, const std::string& text) {
  if (language != "en" || text.empty()) return QString::fromStdString(text);
  // Loaded once, apart from the one the windows use, so that asking never
  // changes what they show.
  static const QTranslator* const english = [] {
    auto* translator = new QTranslator;
    if (!translator->load(QStringLiteral(":/i18n/flickerbox_en.qm"))) {
      delete translator;
      return static_cast<QTranslator*>(nullptr);
    }
    return translator;
  }();
  const QString translated = english ? english->translate(kContext, text.c_str()) : QString();
  return translated.isEmpty() ? QString::fromStdString(text) : translated;
}
