#pragma once
// OSC messages to and from the control window's values, by the names of
// schemes/control_values.h: what a datagram holds, what a message does to
// the window, and the bytes of what is sent back. The sockets and threads
// are osc_control.h's.
//
// A message is /flickerbox/NAME with at most one argument:
// - none: a query; the answer is the same address with the value (a number
//   or a switch as an int32, a switch 0 or 1; a choice as its word). An
//   action has nothing to read: no argument presses it.
// - int32 or int64: the number, brought into the value's range; a switch is
//   off at 0 and on from 1, a choice is chosen by its index, an action is
//   pressed from 1 (0 is a pad let go: nothing).
// - float32 or float64: rounded half to even, then as a whole number. NaN
//   is refused.
// - true or false (T, F): a switch, or an action's press and release.
// - a string: a number as it would be typed (and brought into range), or
//   the words a preset writes ("true", "video").
// - impulse or nil (I, N): an action's press.
// Anything else, an unknown name, or a value the box refuses changes
// nothing and answers one line saying why. No message names a file.
//
// Threads: ReadOscPacket and OscBytes on any thread (they touch no
// widget); ApplyOscMessage on the GUI thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TClassMainForm_1FF8B90;
struct TControlValue;

inline constexpr const char* kOscPrefix = "/flickerbox/";

struct TOscArg {
  // The OSC type tag: 'i', 'h', 'f', 'd', 's' ('S' becomes 's'), 'T', 'F',
  // 'I', 'N', or another tag whose value is not kept.
  char Type = 'N';
  int64_t Whole = 0;
  double Real = 0;
  std::string Text;
};

struct TOscMessage {
  std::string Path;
  std::vector<TOscArg> Args;
};

// The messages of one datagram, those of (nested) bundles in their order;
// their time tags are not waited for. Answers "" or why the bytes are no
// OSC (then `out` holds the messages read before the fault).
std::string ReadOscPacket(const void* data, size_t size, std::vector<TOscMessage>& out);

struct TOscOutcome {
  // "" or one line: "/flickerbox/nope: no value of that name".
  std::string Problem;
  // A query's answer: send `Reply` to the asker.
  bool Answer = false;
  TOscMessage Reply;
};

// Does what the message asks of the window (GUI thread).
TOscOutcome ApplyOscMessage(TClassMainForm_1FF8B90& scheme, const TOscMessage& message);

// /flickerbox/NAME with the value as a query's answer carries it.
TOscMessage OscValueMessage(TClassMainForm_1FF8B90& scheme, const TControlValue& value);

// The datagram of a message; empty when liblo cannot make one.
std::vector<uint8_t> OscBytes(const TOscMessage& message);
