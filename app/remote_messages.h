#pragma once
// What the remote's clients send and get, as JSON: a value set through
// the API ({"value": V}) or over the page's WebSocket ({"name": N,
// "value": V}), and a value of the control registry as JSON (a number as
// a number, a switch as true or false, a choice by its name).
//
// Contract: any thread; no state. Every reader answers false with one
// line in `why` for input it does not take, whatever the bytes.

#include <QByteArray>
#include <QJsonValue>

#include <cstdint>
#include <string>

struct TControlValue;

// What a number takes: the registry's range within its box's.
struct TNumberRange {
  int64_t Min;
  int64_t Max;
};

// {"value": V}.
bool ReadSetBody(const QByteArray& body, QJsonValue* value, std::string* why);
// {"name": "N", "value": V}.
bool ReadSocketMessage(const QByteArray& message, std::string* name, QJsonValue* value,
                       std::string* why);

// V as the text SetControlValue takes for `value`: a number (or a string
// of one) rounded half to even and brought into `range`; a switch from
// true/false, 0/1 or its words; a choice by name, or by index brought to
// its first or last.
bool ValueText(const TControlValue& value, const QJsonValue& json, TNumberRange range,
               std::string* text, std::string* why);

// ReadControlValue's text as JSON.
QJsonValue ValueJson(const TControlValue& value, const std::string& text);
