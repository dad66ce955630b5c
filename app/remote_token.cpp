#include "app/remote_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <fstream>

std::string MakeRemoteToken() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return "";
    }
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool ReadRemoteTokenFile(const std::string& path, std::string* token, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "--remote-token: cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    *error = "--remote-token: the first line of " + path + " is empty";
    return false;
  }
  if (line.size() < 16) {
    *error = "--remote-token: the token in " + path + " is shorter than 16 characters";
    return false;
  }
  for (char c : line) {
    if (c <= ' ' || c > '~' || c == ';' || c == ',' || c == '"' || c == '\\' || c == '%' ||
        c == '&' || c == '#' || c == '+') {
      *error = "--remote-token: the token in " + path +
               " holds a character other than letters, digits and -._~!$'()*/:=?@[]^`{|}";
      return false;
    }
  }
  *token = line;
  return true;
}

bool SameToken(std::string_view token, std::string_view given) {
  // Every byte of `given` is looked at, whatever the lengths, and the
  // lengths are folded into the same sum: no early way out.
  unsigned difference = token.size() == given.size() ? 0u : 1u;
  for (size_t i = 0; i < given.size(); ++i) {
    const unsigned char expected =
        token.empty() ? 0 : static_cast<unsigned char>(token[i % token.size()]);
    difference |= expected ^ static_cast<unsigned char>(given[i]);
  }
  return token.size() > 0 && difference == 0;
}
