#pragma once
// The remote page's token: who holds it may drive the show, nobody else.
//
// Contract: any thread; no state.

#include <string>
#include <string_view>

// 128 bits from the system's random source, as 32 lowercase hex digits.
// Empty only when the system gives no randomness (the caller refuses to
// serve then: a guessable token is worse than none).
std::string MakeRemoteToken();

// The first line of `path` (a trailing "\r" dropped): the token a user
// keeps. False with one line in `error` for a file that cannot be read, an
// empty first line, fewer than 16 characters (too easy to guess), or a
// character outside printable ASCII (it could not travel in an address,
// a header and a cookie alike).
bool ReadRemoteTokenFile(const std::string& path, std::string* token, std::string* error);

// Whether `given` is `token`, in a time that depends on the length of
// `given` only, never on where the two first differ.
bool SameToken(std::string_view token, std::string_view given);
