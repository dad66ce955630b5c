#include "elements/logic/convertor.h"

void TQVConvertor::Convert(TData& v) {
  std::string text = ToText(IntegerValue(ReadInteger(v, Data, 0)));
  // Digits is tested before the cast, which would make a negative huge. Padding goes before the
  // sign: -42 with Digits 5 and "0" gives "00-42".
  if (!Char.empty() && Digits > 0 && text.size() < static_cast<size_t>(Digits))
    text.insert(0, static_cast<size_t>(Digits) - text.size(), Char[0]);
  ForwardText(v, OnResult, std::move(text));
}
