#pragma once
// The loaders under fuzzing open files by name, as the program does: each
// input is written to one file of the fuzzer's own in the temporary folder
// (TMPDIR, else /tmp), which is removed when the fuzzer ends.

#include <cstddef>
#include <cstdint>
#include <string>

// Writes data[0, size) to the fuzzer's file and answers its path.
const std::string& WriteFuzzFile(const uint8_t* data, size_t size);
