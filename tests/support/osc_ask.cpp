// osc_ask PORT PATH [TYPES [VALUE...]]: sends one OSC message to
// 127.0.0.1:PORT from a liblo server of its own and prints each message
// that comes back to that server within the wait, as oscdump prints it
// ("/flickerbox/intensity i 200"); prints nothing when none comes.
// FB_OSC_WAIT_MS: the wait for the first reply (default 2000), then 200 ms
// for more. Exit status 0, or 2 for a line it cannot follow. oscsend
// cannot do this: it has no socket to hear a reply on.
#include <lo/lo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// liblo's arguments lie at 4-byte steps; lo_arg wants 8: copied out.
template <class T>
T Copied(const lo_arg* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

int Print(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void*) {
  std::printf("%s", path);
  if (argc > 0) std::printf(" %s", types);
  for (int i = 0; i < argc; ++i) {
    switch (types[i]) {
      case 'i': std::printf(" %d", Copied<int32_t>(argv[i])); break;
      case 'h': std::printf(" %lld", static_cast<long long>(Copied<int64_t>(argv[i]))); break;
      case 'f': std::printf(" %g", double(Copied<float>(argv[i]))); break;
      case 'd': std::printf(" %g", Copied<double>(argv[i])); break;
      case 's':
      case 'S': std::printf(" %s", reinterpret_cast<const char*>(argv[i])); break;
      default: break;
    }
  }
  std::printf("\n");
  std::fflush(stdout);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: osc_ask PORT PATH [TYPES [VALUE...]]\n");
    return 2;
  }
  lo_message message = lo_message_new();
  const char* types = argc > 3 ? argv[3] : "";
  int next = 4;
  for (const char* t = types; *t; ++t) {
    const bool needsValue = std::strchr("ihfds", *t) != nullptr;
    if (needsValue && next >= argc) {
      std::fprintf(stderr, "osc_ask: no value for type %c\n", *t);
      return 2;
    }
    switch (*t) {
      case 'i': lo_message_add_int32(message, std::atoi(argv[next++])); break;
      case 'h': lo_message_add_int64(message, std::atoll(argv[next++])); break;
      case 'f': lo_message_add_float(message, std::strtof(argv[next++], nullptr)); break;
      case 'd': lo_message_add_double(message, std::strtod(argv[next++], nullptr)); break;
      case 's': lo_message_add_string(message, argv[next++]); break;
      case 'T': lo_message_add_true(message); break;
      case 'F': lo_message_add_false(message); break;
      case 'N': lo_message_add_nil(message); break;
      case 'I': lo_message_add_infinitum(message); break;
      default: std::fprintf(stderr, "osc_ask: type %c is not known here\n", *t); return 2;
    }
  }
  lo_server server = lo_server_new_with_proto(nullptr, LO_UDP, nullptr);
  if (!server) return 2;
  lo_server_add_method(server, nullptr, nullptr, Print, nullptr);
  lo_address to = lo_address_new("127.0.0.1", argv[1]);
  if (lo_send_message_from(to, server, argv[2], message) < 0) {
    std::fprintf(stderr, "osc_ask: %s\n", lo_address_errstr(to));
    return 2;
  }
  const char* wait = std::getenv("FB_OSC_WAIT_MS");
  int ms = wait ? std::atoi(wait) : 2000;
  while (lo_server_recv_noblock(server, ms) > 0) ms = 200;
  lo_address_free(to);
  lo_message_free(message);
  lo_server_free(server);
  return 0;
}
