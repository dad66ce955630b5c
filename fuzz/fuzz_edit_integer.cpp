// The edit box's integer validator on any text.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "elements/controls/edit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t value = 0;
  const bool valid = ParseEditInteger(text, value);
  // Letters count the same in either case.
  std::string upper = text;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  int32_t upperValue = 0;
  if (ParseEditInteger(upper, upperValue) != valid || (valid && upperValue != value))
    __builtin_trap();
  // A valid text never holds a byte outside the number's alphabet.
  if (valid)
    for (char c : text)
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '$' && c != '+' && c != '-' &&
          c != 'x' && c != 'X')
        __builtin_trap();
  return 0;
}
