#include "app/remote_http.h"

namespace {
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsTokenChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool ParseLength(std::string_view text, uint64_t* length) {
  if (text.empty() || text.size() > 18) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  *length = value;
  return true;
}
}  // namespace

std::string THttpRequest::Header(const std::string& lowerName) const {
  const auto it = Headers.find(lowerName);
  return it == Headers.end() ? std::string() : it->second;
}

THeadRead ReadHttpHead(std::string_view bytes, THttpRequest* request) {
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string_view::npos)
    return bytes.size() > kMaxRequestHead ? THeadRead::TooLarge : THeadRead::Incomplete;
  if (end + 4 > kMaxRequestHead) return THeadRead::TooLarge;
  *request = THttpRequest();
  request->HeadSize = end + 4;
  std::string_view head = bytes.substr(0, end);

  size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  // METHOD SP TARGET SP HTTP/1.x
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp1 == std::string_view::npos || sp2 == std::string_view::npos || sp1 == 0)
    return THeadRead::Malformed;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  for (char c : method)
    if (!IsTokenChar(c)) return THeadRead::Malformed;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return THeadRead::Malformed;
  if (target.empty() || target.front() != '/') return THeadRead::Malformed;
  for (char c : target)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return THeadRead::Malformed;
  request->Method = std::string(method);
  const size_t q = target.find('?');
  request->Path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) request->Query = std::string(target.substr(q + 1));
  const size_t hash = request->Query.find('#');
  if (hash != std::string::npos) request->Query.resize(hash);

  while (lineEnd != std::string_view::npos) {
    const size_t from = lineEnd + 2;
    lineEnd = head.find("\r\n", from);
    line = head.substr(from,
                       lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - from);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return THeadRead::Malformed;
    for (char c : line.substr(0, colon))
      if (!IsTokenChar(c)) return THeadRead::Malformed;
    for (char c : line)
      if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7F)
        return THeadRead::Malformed;
    request->Headers.emplace(Lower(line.substr(0, colon)),
                             std::string(Trim(line.substr(colon + 1))));
  }
  if (!request->Header("transfer-encoding").empty()) return THeadRead::ChunkedBody;
  const auto length = request->Headers.find("content-length");
  if (length != request->Headers.end() && !ParseLength(length->second, &request->ContentLength))
    return THeadRead::Malformed;
  return THeadRead::Complete;
}

std::string QueryValue(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const size_t eq = pair.find('=');
    if (pair.substr(0, eq) == name)
      return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

std::string CookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    const size_t semi = cookieHeader.find(';');
    const std::string_view pair = Trim(cookieHeader.substr(0, semi));
    const size_t eq = pair.find('=');
    if (eq != std::string_view::npos && Trim(pair.substr(0, eq)) == name)
      return std::string(Trim(pair.substr(eq + 1)));
    if (semi == std::string_view::npos) break;
    cookieHeader.remove_prefix(semi + 1);
  }
  return "";
}

std::string BearerToken(std::string_view authorization) {
  authorization = Trim(authorization);
  if (authorization.size() < 7 || Lower(authorization.substr(0, 7)) != "bearer ") return "";
  return std::string(Trim(authorization.substr(7)));
}
