// The remote page's request heads and JSON messages on any bytes.
#include "fuzz/fuzz_remote.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRemoteInput(data, size);
  return 0;
}
