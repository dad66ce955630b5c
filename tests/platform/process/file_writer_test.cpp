// The one writer: hidden temporary names that fit beside any target name,
// and the commit of a file another writer made (the render's), which puts
// it in place or removes it.
#include "platform/process/file_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/support/test_support.h"

namespace {
std::string Base(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool WholeUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Targets up to the longest legal name, in ASCII and in two-byte letters:
// the temporary name fits, keeps the tag and the extension, starts with a
// dot, and is cut on a letter's boundary.
TEST(FileWriter, TemporaryNamesFitBesideAnyName) {
  const std::string dir = TempDir() + "names/";
  std::filesystem::create_directories(dir);
  std::string cyrillic = "a";  // so that the cut falls inside a letter
  while (cyrillic.size() + 2 <= NAME_MAX - 4) cyrillic += "ж";
  const std::vector<std::string> names = {"a.mp4", std::string(200, 'n') + ".mp4",
                                          std::string(NAME_MAX - 4, 'n') + ".mkv",
                                          cyrillic + ".mp4", std::string(NAME_MAX, 'x')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    std::string error;
    const std::string temp = MakeTempFileBeside(dir + name, "render", &error);
    ASSERT_FALSE(temp.empty()) << error;
    const std::string made = Base(temp);
    EXPECT_LE(made.size(), size_t(NAME_MAX));
    EXPECT_EQ(made[0], '.');
    EXPECT_NE(made.find(".render-"), std::string::npos) << made;
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
      EXPECT_EQ(made.substr(made.size() - 4), name.substr(dot));
    }
    EXPECT_TRUE(WholeUtf8(made)) << "cut inside a letter";
    EXPECT_EQ(std::filesystem::path(temp).parent_path(),
              std::filesystem::path(dir + name).parent_path());
    EXPECT_TRUE(std::filesystem::is_regular_file(temp));
    ::unlink(temp.c_str());
  }
}

// A finished temporary file goes over a regular file (or through a link to
// one); over a FIFO it does not go, and is removed.
TEST(FileWriter, CommitPutsTheFileInPlaceOrRemovesIt) {
  const std::string dir = TempDir() + "commit/";
  std::filesystem::create_directories(dir);
  PutText(dir + "old.mp4", "old");
  ::symlink("old.mp4", (dir + "link.mp4").c_str());
  ASSERT_EQ(::mkfifo((dir + "fifo.mp4").c_str(), 0600), 0);
  std::string error;
  for (const char* name : {"link.mp4", "new.mp4", "fifo.mp4"}) {
    SCOPED_TRACE(name);
    const std::string temp = MakeTempFileBeside(dir + name, "render", &error);
    ASSERT_FALSE(temp.empty()) << error;
    PutText(temp, std::string("made for ") + name);
    const bool fifo = std::string(name) == "fifo.mp4";
    EXPECT_EQ(CommitTempFile(temp, dir + name, &error), !fifo) << error;
    EXPECT_FALSE(std::filesystem::exists(temp));
  }
  EXPECT_EQ(FileText(dir + "old.mp4"), "made for link.mp4");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "link.mp4"));
  EXPECT_EQ(FileText(dir + "new.mp4"), "made for new.mp4");
  EXPECT_TRUE(std::filesystem::is_fifo(dir + "fifo.mp4"));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_EQ(SmallDisk::NamesIn(dir),
            (std::vector<std::string>{"fifo.mp4", "link.mp4", "new.mp4", "old.mp4"}));
}
}  // namespace
