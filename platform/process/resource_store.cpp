#include "platform/process/resource_store.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

std::optional<std::vector<uint8_t>> ReadStoredResource(const std::string& name) {
  if (name.empty()) return std::nullopt;
  QString path = QStringLiteral(":/media/");
  for (const char c : name) {
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return std::nullopt;
    path += QChar(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  // The media folder also holds the "icons" folder; only files are resources.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
