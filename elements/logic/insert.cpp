#include "elements/logic/insert.h"

#include <algorithm>

void TQVInsert::Insert(TData& v) {
  std::string text = ReadText(v, TextPin, Text);
  if (text.empty()) return;
  const std::string insertion = ReadText(v, InsertionPin, Insertion);
  // 64-bit so that a position near the ends of the 32-bit range cannot
  // overflow when it is counted from the end.
  int64_t p = ReadInteger(v, PositionPin, Position);
  const auto length = static_cast<int64_t>(text.size());
  if (Direction == 1) p = length - p + 2;
  const int64_t at = std::clamp<int64_t>(p - 1, 0, length);
  text.insert(static_cast<size_t>(at), insertion);
  ForwardText(v, OnResult, std::move(text));
}
