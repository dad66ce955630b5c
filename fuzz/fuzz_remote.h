#pragma once
// The remote page's readers on any bytes: as a request head (and the
// token's places in it), as a WebSocket message, as an API body, and every
// value so read turned into each control's text. Traps on a broken
// promise: a head taken beyond its bound or past the bytes, a number
// brought outside its range, a value of a kind no control takes.
// tests/remote/ replays fuzz/corpus/fuzz_remote/ through it.

#include <QByteArray>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/remote_http.h"
#include "app/remote_messages.h"
#include "engine/convert.h"
#include "schemes/control_values.h"

inline void FuzzRemoteInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  THttpRequest request;
  if (ReadHttpHead(bytes, &request) == THeadRead::Complete) {
    if (request.HeadSize > size || request.HeadSize > kMaxRequestHead) __builtin_trap();
    QueryValue(request.Query, "token");
    CookieValue(request.Header("cookie"), "flickerbox_token");
    BearerToken(request.Header("authorization"));
  }
  const QByteArray message(bytes.data(), static_cast<qsizetype>(size));
  std::string name, why, text;
  QJsonValue value;
  const bool fromSocket = ReadSocketMessage(message, &name, &value, &why);
  if (!fromSocket && !ReadSetBody(message, &value, &why)) return;
  if (value.isNull() || value.isArray() || value.isObject() || value.isUndefined())
    __builtin_trap();
  const TNumberRange range{-5, 1000};
  for (const TControlValue& control : ControlValues()) {
    if (!ValueText(control, value, range, &text, &why)) {
      if (why.empty()) __builtin_trap();
      continue;
    }
    if (control.Kind == TValueKind::Number) {
      int64_t number = 0;
      if (ParseWholeNumber(text, TNumberSyntax::NumberBox, range.Min, range.Max, number) !=
          TNumberCheck::Valid)
        __builtin_trap();
    } else if (!CheckControlWord(control, text).empty()) {
      __builtin_trap();
    }
    ValueJson(control, text);
  }
}
