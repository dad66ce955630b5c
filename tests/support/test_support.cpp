/*
 * Reads the tests' folders from the environment, with fallbacks.
 */
#include "tests/support/test_support.h"

#include <cstdlib>

std::string SourceDir() {
  const char* dir = std::getenv("FB_SOURCE_DIR");
  return dir ? dir : ".";
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  // Empty counts as unset, so back() below has a character.
  std::string result = dir && *dir ? dir : "/tmp";
  if (result.back() != '/') result += '/';
  return result;
}
