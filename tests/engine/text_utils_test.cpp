/*
 * Checks the text helpers for paths, replacing, searching and comparing. Positions in text count
 * from 1, and 0 means not found.
 */
#include <gtest/gtest.h>

#include "engine/text_utils.h"
#include "tests/support/test_support.h"

namespace {

TEST(TextUtils, FolderMacrosAndProgramRelativePaths) {
  EXPECT_EQ(ExpandFolderMacros("%tmpdir%log.txt"), TempDir() + "log.txt");
  EXPECT_EQ(ExpandFolderMacros("%TMPDIR%x"), "%TMPDIR%x") << "macros are case-sensitive";
  EXPECT_EQ(ExpandFolderMacros("%windir%a;%sysdir%b"), "/etc/a;/usr/lib/b");

  const std::string home = ProgramDirectory();
  ASSERT_EQ(home.back(), '/');
  EXPECT_EQ(ExpandPath("picture.jpg"), home + "picture.jpg");
  // A colon, slash or backslash anywhere keeps a path as it is; only a bare file name gets the
  // program directory.
  const char* unchanged[] = {"C:picture.jpg", "dir/picture.jpg", "dir\\picture.jpg", "/abs/p.jpg"};
  for (const char* path : unchanged) EXPECT_EQ(ExpandPath(path), path);
  EXPECT_EQ(ExpandPath("%tmpdir%p.jpg"), TempDir() + "p.jpg");
}

// Scanning the replacement again would never end for "a" to "aa"; three letters become exactly
// six.
TEST(TextUtils, ReplaceAllResumesBehindTheReplacement) {
  std::string text = "aaa";
  ReplaceAll(text, "a", "aa");
  EXPECT_EQ(text, "aaaaaa");

  // A filter that refuses the occurrence at position 1 only.
  auto notFirst = [](void*, int position) { return position != 1; };
  text = "abab";
  // The filter refuses the "ab" at 1 and the search goes on to the one at 3, giving "abX".
  ReplaceAll(text, "ab", "X", notFirst, nullptr);
  EXPECT_EQ(text, "abX");

  text = "abc";
  ReplaceAll(text, "", "X");
  EXPECT_EQ(text, "abc");
}

TEST(TextUtils, PosFromAndAsciiComparison) {
  EXPECT_EQ(PosFrom("b", "abcb", 1), 2);
  EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
  EXPECT_EQ(PosFrom("b", "abcb", 5), 0);
  EXPECT_EQ(PosFrom("", "abc", 1), 0);

  EXPECT_EQ(CompareTextAscii("Hello", "hELLO"), 0);
  EXPECT_LT(CompareTextAscii("abc", "abd"), 0);
  EXPECT_GT(CompareTextAscii("abcd", "abc"), 0);
  EXPECT_LT(CompareTextAscii("ab", "abc"), 0);
  // Only a..z fold: the Cyrillic bytes of "Я" (0xDF) and "я" (0xFF) differ.
  EXPECT_EQ(CompareTextAscii("\xFF", "\xDF"), 0xFF - 0xDF);
}

}  // namespace
