// The tag reader (the tags FFmpeg reads, else an ID3 version 1 block, else
// the file name) on a file of the input's bytes.
#include <cstddef>
#include <cstdint>

#include "elements/media/mp3_info.h"
#include "fuzz/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TQVMP3_Info reader;
  TData name = TextValue(WriteFuzzFile(data, size));
  reader.Read(name);
  const auto& items = reader.Items();
  if (!items.empty() && items.size() != 6) __builtin_trap();
  return 0;
}
