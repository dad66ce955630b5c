#include "app/osc_messages.h"

#include <lo/lo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/convert.h"
#include "schemes/control_values.h"

namespace {
constexpr char kBundle[] = "#bundle";  // with its 0, 8 bytes
// Deeper bundles than this are refused, so that a datagram cannot nest the
// reader's stack away.
constexpr int kMostBundleDepth = 8;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

template <class T>
T Copied(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

std::string ReadMessage(const uint8_t* data, size_t size, std::vector<TOscMessage>& out) {
  // liblo reads from its own copy and checks every length and padding.
  std::vector<uint8_t> copy(data, data + size);
  const char* path = lo_get_path(copy.data(), ssize_t(size));
  if (!path) return "no OSC address";
  int result = 0;
  lo_message message = lo_message_deserialise(copy.data(), size, &result);
  if (!message) return "not an OSC message (liblo error " + std::to_string(result) + ")";
  TOscMessage m;
  m.Path = path;
  const int count = lo_message_get_argc(message);
  const char* types = lo_message_get_types(message);
  lo_arg** argv = lo_message_get_argv(message);
  for (int i = 0; i < count; ++i) {
    TOscArg arg;
    arg.Type = types[i];
    // liblo's arguments lie at 4-byte steps in the message; lo_arg wants
    // 8: copied out, never read in place.
    const void* at = argv[i];
    switch (types[i]) {
      case LO_INT32: arg.Whole = Copied<int32_t>(at); break;
      case LO_INT64: arg.Whole = Copied<int64_t>(at); break;
      case LO_FLOAT: arg.Real = Copied<float>(at); break;
      case LO_DOUBLE: arg.Real = Copied<double>(at); break;
      case LO_SYMBOL:
      case LO_STRING:
        arg.Type = 's';
        arg.Text = static_cast<const char*>(at);
        break;
      default: break;
    }
    m.Args.push_back(std::move(arg));
  }
  lo_message_free(message);
  out.push_back(std::move(m));
  return "";
}

std::string ReadPacket(const uint8_t* data, size_t size, int depth, std::vector<TOscMessage>& out) {
  if (size < sizeof kBundle || std::memcmp(data, kBundle, sizeof kBundle) != 0)
    return ReadMessage(data, size, out);
  if (depth >= kMostBundleDepth) return "bundles nested too deep";
  // "#bundle", the time tag, then elements each led by its size.
  size_t at = sizeof kBundle + 8;
  if (size < at) return "a bundle without its time tag";
  while (at < size) {
    if (size - at < 4) return "a bundle element without its size";
    const uint32_t length = BigEndian32(data + at);
    at += 4;
    if (length == 0 || length % 4 != 0 || length > size - at)
      return "a bundle element's size is wrong";
    if (std::string why = ReadPacket(data + at, length, depth + 1, out); !why.empty()) return why;
    at += length;
  }
  return "";
}

// Rounded half to even, within int64_t: OSC floats reach a box only as
// whole numbers, and the box's own range comes after.
int64_t RoundHalfToEven(double x) {
  const double nearest = x - std::floor(x) == 0.5 ? 2 * std::round(x / 2) : std::round(x);
  if (nearest >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (nearest <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(nearest);
}

const char* TypeName(char type) {
  switch (type) {
    case 'b': return "a blob";
    case 'c': return "a character";
    case 'm': return "a MIDI message";
    case 't': return "a time tag";
    case 'r': return "a colour";
    case 'T': return "true";
    case 'F': return "false";
    case 'I': return "an impulse";
    case 'N': return "nil";
    default: return "an unknown type";
  }
}

std::string SetFromText(TClassMainForm_1FF8B90& scheme, const TControlValue& value,
                        const std::string& text) {
  if (value.Kind != TValueKind::Number) return SetControlValue(scheme, value, text);
  int64_t number = 0;
  switch (ParseWholeNumber(text, TNumberSyntax::NumberBox, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max(), number)) {
    case TNumberCheck::NotANumber: return "not a whole number: '" + ShownText(text) + "'";
    case TNumberCheck::OutOfRange:
      number = text[0] == '-' ? std::numeric_limits<int64_t>::min()
                              : std::numeric_limits<int64_t>::max();
      break;
    case TNumberCheck::Valid: break;
  }
  return SetControlNumber(scheme, value, number);
}
}  // namespace

std::string ReadOscPacket(const void* data, size_t size, std::vector<TOscMessage>& out) {
  return ReadPacket(static_cast<const uint8_t*>(data), size, 0, out);
}

TOscMessage OscValueMessage(TClassMainForm_1FF8B90& scheme, const TControlValue& value) {
  TOscMessage m;
  m.Path = std::string(kOscPrefix) + value.Name;
  if (value.Kind == TValueKind::Action) return m;
  const std::string now = ReadControlValue(scheme, value);
  TOscArg arg;
  switch (value.Kind) {
    case TValueKind::Number:
      arg.Type = 'i';
      arg.Whole = std::strtoll(now.c_str(), nullptr, 10);
      break;
    case TValueKind::Switch:
      arg.Type = 'i';
      arg.Whole = now == "true";
      break;
    case TValueKind::Text: {
      // What the analysis shows as a figure ("128.0 BPM", "0.85") goes out
      // as a float, for lights and programs to use; "—" (no tempo heard)
      // as the text it is.
      char* end = nullptr;
      const double figure = std::strtod(now.c_str(), &end);
      if (end != now.c_str()) {
        arg.Type = 'f';
        arg.Real = figure;
      } else {
        arg.Type = 's';
        arg.Text = now;
      }
      break;
    }
    case TValueKind::Choice:
    case TValueKind::Action:
      arg.Type = 's';
      arg.Text = now;
      break;
  }
  m.Args.push_back(arg);
  return m;
}

TOscOutcome ApplyOscMessage(TClassMainForm_1FF8B90& scheme, const TOscMessage& m) {
  TOscOutcome outcome;
  auto refuse = [&](const std::string& why) {
    outcome.Problem = ShownText(m.Path) + ": " + why;
    return outcome;
  };
  const size_t prefix = std::strlen(kOscPrefix);
  if (m.Path.compare(0, prefix, kOscPrefix) != 0) return refuse("not /flickerbox/NAME");
  const TControlValue* value = FindControlValue(m.Path.substr(prefix));
  if (!value) return refuse("no value of that name (see flickerbox --help)");
  if (m.Args.size() > 1) return refuse("takes one value, not " + std::to_string(m.Args.size()));
  const bool action = value->Kind == TValueKind::Action;
  std::string why;
  if (m.Args.empty()) {
    if (!action) {
      outcome.Answer = true;
      outcome.Reply = OscValueMessage(scheme, *value);
      // The asker's own address, in its own case.
      outcome.Reply.Path = m.Path;
      return outcome;
    }
    why = SetControlValue(scheme, *value, "");
  } else {
    const TOscArg& arg = m.Args[0];
    switch (arg.Type) {
      case 'i':
      case 'h': why = SetControlNumber(scheme, *value, arg.Whole); break;
      case 'f':
      case 'd':
        if (std::isnan(arg.Real)) return refuse("not a number (NaN)");
        why = SetControlNumber(scheme, *value, RoundHalfToEven(arg.Real));
        break;
      case 's': why = SetFromText(scheme, *value, arg.Text); break;
      case 'T':
      case 'F':
        if (value->Kind != TValueKind::Switch && !action)
          return refuse(std::string("takes ") +
                        (value->Kind == TValueKind::Choice ? "a word or an index" : "a number") +
                        ", not " + TypeName(arg.Type));
        why = SetControlValue(scheme, *value, arg.Type == 'T' ? "true" : "false");
        break;
      case 'I':
      case 'N':
        if (!action) return refuse(std::string("only an action takes ") + TypeName(arg.Type));
        why = SetControlValue(scheme, *value, "");
        break;
      default: return refuse(std::string("takes no value of type ") + TypeName(arg.Type));
    }
  }
  if (!why.empty()) return refuse(why);
  return outcome;
}

std::vector<uint8_t> OscBytes(const TOscMessage& m) {
  lo_message message = lo_message_new();
  if (!message) return {};
  for (const TOscArg& arg : m.Args) {
    switch (arg.Type) {
      case 'i': lo_message_add_int32(message, static_cast<int32_t>(arg.Whole)); break;
      case 'h': lo_message_add_int64(message, arg.Whole); break;
      case 'f': lo_message_add_float(message, static_cast<float>(arg.Real)); break;
      case 'd': lo_message_add_double(message, arg.Real); break;
      case 's': lo_message_add_string(message, arg.Text.c_str()); break;
      case 'T': lo_message_add_true(message); break;
      case 'F': lo_message_add_false(message); break;
      case 'I': lo_message_add_infinitum(message); break;
      default: lo_message_add_nil(message); break;
    }
  }
  std::vector<uint8_t> bytes(lo_message_length(message, m.Path.c_str()));
  size_t size = bytes.size();
  if (!lo_message_serialise(message, m.Path.c_str(), bytes.data(), &size)) bytes.clear();
  lo_message_free(message);
  return bytes;
}
