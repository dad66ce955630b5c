#pragma once
// TQVBASS_Version: checks that the audio engine implements interface 2.4.
//
// Threads: the caller's thread.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVBASS_Version : public TElement {
 public:
  TLink OnInvalid;
  TLink OnValid;

  // Fires OnValid when the major and minor version are 2.4 (any revision),
  // else OnInvalid; both carry an empty value.
  void Check(TData& v);

  // The version in the high 16 bits: 0x0204 is 2.4.
  static bool Accepts(uint32_t version) { return ((version >> 16) & 0xFFFF) == 0x0204; }

  // Where Check takes the version from; null (the default) means the audio
  // engine. Tests set it to try other versions.
  using TVersionSource = uint32_t (*)();
  static TVersionSource VersionSource;
};
