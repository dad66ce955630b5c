#pragma once
// The little of HTTP/1.1 the remote page needs, read from bytes as they
// come: a request's head, bounded, and the token wherever a client may
// carry it. No path is ever mapped to a file: the server answers from a
// table of its own (remote_server.cpp).
//
// Contract: any thread; no state.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The longest request head taken; a longer one is refused (431).
inline constexpr size_t kMaxRequestHead = 8 * 1024;
// The longest request body taken; a longer one is refused (413) before it
// is read.
inline constexpr size_t kMaxRequestBody = 64 * 1024;

struct THttpRequest {
  std::string Method;  // "GET", as sent
  std::string Path;    // "/api/state", without the query
  std::string Query;   // "token=..." (after '?'), as sent
  // Header names in lower case; a repeated header keeps its first value.
  std::map<std::string, std::string> Headers;
  size_t HeadSize = 0;  // bytes up to and including the blank line
  uint64_t ContentLength = 0;

  // "" for none.
  std::string Header(const std::string& lowerName) const;
};

enum class THeadRead {
  Incomplete,  // no blank line yet, within the bound
  Complete,
  Malformed,  // 400
  TooLarge,   // 431
  // A body sent in chunks (411): the remote takes bodies with a length.
  ChunkedBody,
};

// Reads the head at the start of `bytes`.
THeadRead ReadHttpHead(std::string_view bytes, THttpRequest* request);

// The value of `name` in a query ("a=1&token=x") or "" ; no decoding: a
// token holds no character an address would escape.
std::string QueryValue(std::string_view query, std::string_view name);
// The value of cookie `name` in a Cookie header, or "".
std::string CookieValue(std::string_view cookieHeader, std::string_view name);
// TOKEN of "Bearer TOKEN" (the scheme in either case), or "".
std::string BearerToken(std::string_view authorization);
