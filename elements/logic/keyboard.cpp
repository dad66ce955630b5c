/*
 * Turns a key's state into 1 or 0 and keeps it as a word in LastState.
 */
#include "elements/logic/keyboard.h"

#include <cstdint>

#include "platform/desktop/key_state.h"

void TQVKeyboard::Read(TData& v) {
  const int32_t key = ReadInteger(v, KeyPin, Key);
  const bool down = IsKeyDown(key);
  LastState = down ? INT16_MIN : int16_t{0};
  ForwardInteger(v, OnState, down ? 1 : 0);
}
