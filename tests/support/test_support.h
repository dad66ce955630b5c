#pragma once
// Small helpers shared by the test programs.

#include <string>

// The source tree (for fixtures kept next to the tests).
std::string SourceDir();
// The private temporary folder of this test, with a trailing "/".
std::string TempDir();
