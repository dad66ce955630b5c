#include "app/remote_messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <limits>

#include "engine/convert.h"
#include "schemes/control_values.h"

namespace {
bool ReadObject(const QByteArray& bytes, QJsonObject* object, std::string* why) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError) {
    *why = "not JSON: " + error.errorString().toStdString() + " at byte " +
           std::to_string(error.offset);
    return false;
  }
  if (!document.isObject()) {
    *why = "not a JSON object";
    return false;
  }
  *object = document.object();
  return true;
}

bool ReadValue(const QJsonObject& object, QJsonValue* value, std::string* why) {
  if (!object.contains(QStringLiteral("value"))) {
    *why = "no \"value\"";
    return false;
  }
  *value = object.value(QStringLiteral("value"));
  if (value->isNull() || value->isArray() || value->isObject()) {
    *why = "\"value\" is not a number, true, false or a string";
    return false;
  }
  return true;
}

int64_t Clamp(double number, TNumberRange range) {
  // Half to even, as the default rounding mode rounds.
  const double rounded = std::nearbyint(number);
  if (rounded <= static_cast<double>(range.Min)) return range.Min;
  if (rounded >= static_cast<double>(range.Max)) return range.Max;
  return static_cast<int64_t>(rounded);
}
}  // namespace

bool ReadSetBody(const QByteArray& body, QJsonValue* value, std::string* why) {
  QJsonObject object;
  return ReadObject(body, &object, why) && ReadValue(object, value, why);
}

bool ReadSocketMessage(const QByteArray& message, std::string* name, QJsonValue* value,
                       std::string* why) {
  QJsonObject object;
  if (!ReadObject(message, &object, why)) return false;
  const QJsonValue n = object.value(QStringLiteral("name"));
  if (!n.isString()) {
    *why = "no \"name\" string";
    return false;
  }
  *name = n.toString().toStdString();
  return ReadValue(object, value, why);
}

bool ValueText(const TControlValue& value, const QJsonValue& json, TNumberRange range,
               std::string* text, std::string* why) {
  const std::string shown = json.isString() ? "'" + ShownText(json.toString().toStdString()) + "'"
                            : json.isBool() ? (json.toBool() ? "true" : "false")
                                            : QString::number(json.toDouble()).toStdString();
  switch (value.Kind) {
    case TValueKind::Number: {
      if (json.isDouble()) {
        if (!std::isfinite(json.toDouble())) break;
        *text = std::to_string(Clamp(json.toDouble(), range));
        return true;
      }
      if (json.isString()) {
        int64_t number = 0;
        if (ParseWholeNumber(json.toString().toStdString(), TNumberSyntax::NumberBox,
                             std::numeric_limits<int64_t>::min() / 2,
                             std::numeric_limits<int64_t>::max() / 2,
                             number) != TNumberCheck::Valid)
          break;
        *text = std::to_string(Clamp(static_cast<double>(number), range));
        return true;
      }
      break;
    }
    case TValueKind::Switch:
      if (json.isBool()) {
        *text = json.toBool() ? "true" : "false";
        return true;
      }
      if (json.isDouble() && (json.toDouble() == 0 || json.toDouble() == 1)) {
        *text = json.toDouble() == 1 ? "true" : "false";
        return true;
      }
      if (json.isString() && CheckControlWord(value, json.toString().toStdString()).empty()) {
        *text = json.toString().toStdString();
        return true;
      }
      break;
    case TValueKind::Choice:
      if (json.isString() && CheckControlWord(value, json.toString().toStdString()).empty()) {
        *text = json.toString().toStdString();
        return true;
      }
      if (json.isDouble() && std::isfinite(json.toDouble()) && !value.Choices.empty()) {
        const int64_t last = static_cast<int64_t>(value.Choices.size()) - 1;
        *text = value.Choices[size_t(Clamp(json.toDouble(), {0, last}))].Name;
        return true;
      }
      break;
    default:
      // What has no value of its own (an action) takes anything as a press.
      *text = "";
      return true;
  }
  *why = std::string(value.Name) + ": " + shown + " is not " +
         (value.Kind == TValueKind::Number   ? "a number"
          : value.Kind == TValueKind::Switch ? "true or false"
                                             : "one of its choices");
  return false;
}

QJsonValue ValueJson(const TControlValue& value, const std::string& text) {
  switch (value.Kind) {
    case TValueKind::Number: {
      int64_t number = 0;
      ParseWholeNumber(text, TNumberSyntax::NumberBox, std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max(), number);
      return QJsonValue(static_cast<qint64>(number));
    }
    case TValueKind::Switch: return QJsonValue(text == "true");
    default: return QJsonValue(QString::fromStdString(text));
  }
}
