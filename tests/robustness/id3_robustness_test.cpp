// Files given to the tag reader, as the tag display does with each track: a
// tag is read whole or there is none (and the file name is the title), the
// reader never hangs or opens another file, and nothing is left behind.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "elements/media/mp3_info.h"
#include "platform/process/resource_store.h"
#include "tests/robustness/robustness.h"

namespace id3_robustness_test {

using namespace robustness;

// A 128-byte tag block with every field filled to its end (no zero byte
// anywhere) and genre 255.
std::vector<uint8_t> UnterminatedTag() {
  std::vector<uint8_t> block = Bytes("TAG");
  auto field = [&](char c, size_t length) { block.insert(block.end(), length, uint8_t(c)); };
  field('T', 30);
  field('A', 30);
  field('L', 30);
  field('9', 4);
  field('C', 30);
  block.push_back(255);
  return block;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Id3Robustness, EveryFileGivesAWholeTagOrNone) {
  const std::string dir = TempDir();
  const std::vector<uint8_t> track = ReadStoredResource("STREAM0").value();
  const std::string other = dir + "other.mp3";
  WriteFile(other, Join(track, UnterminatedTag()));
  const std::vector<uint8_t> tag = UnterminatedTag();
  std::vector<uint8_t> id3Huge = {'I', 'D', '3', 3, 0, 0, 0x7f, 0x7f, 0x7f, 0x7f};

  const std::vector<std::string> full = {std::string(30, 'T'), std::string(30, 'A'),
                                         std::string(30, 'L'), "9999",
                                         std::string(30, 'C'), "255"};
  // The stored track's own ID3 version 2 tag.
  const std::vector<std::string> stored = {"Flicker Pulse", "Flickerbox", "Flickerbox",
                                           "2026",          "",           "Electronic"};
  // No tag at all: the file name is the title.
  auto untagged = [](const std::string& title) {
    return std::vector<std::string>{title, "", "", "", "", ""};
  };
  struct Row {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<std::string> items;
    bool namesOther = false;
  };
  const std::vector<Row> rows = {
      {"empty.mp3", {}, untagged("empty")},
      {"short-text.mp3", Bytes("only a few words\n"), untagged("short-text")},
      {"long-text.mp3", Bytes(std::string(300, 'x')), untagged("long-text")},
      {"picture.mp3", ReadStoredResource("STREAM2").value(), untagged("picture")},
      {"clip.mp3", ReadStoredResource("STREAM1").value(), untagged("clip")},
      // A version 2 tag wins over a version 1 tag at the end.
      {"unterminated.mp3", Join(track, tag), stored},
      {"tag-alone.mp3", tag, full},
      {"tag-cut.mp3", Cut(tag, 127), untagged("tag-cut")},
      {"tag-cut-in-track.mp3", Cut(Join(track, tag), track.size() + 100), stored},
      {"lower-case-marker.mp3",
       Join(Bytes("tag"), Cut(std::vector<uint8_t>(tag.begin() + 3, tag.end()), 125)),
       untagged("lower-case-marker")},
      {"id3v2-256mb.mp3", Join(id3Huge, Bytes(std::string(200, '\0'))), untagged("id3v2-256mb")},
      {"stored-track.mp3", track, stored},
      {"list.mp3", Bytes("#EXTM3U\n" + other + "\n"), untagged("list"), true},
  };

  TQVMP3_Info reader;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir + row.name;
    WriteFile(path, row.bytes);
    OpenWatch watch(other);
    Leftovers leftovers;
    TData v = TextValue(path);
    reader.Read(v);
    EXPECT_EQ(reader.Items(), row.items);
    if (row.namesOther) {
      EXPECT_FALSE(watch.Touched());
    }
    leftovers.Check();
  }

  // Neither a FIFO (which would block a plain open) nor a folder nor a
  // missing file is read; each leaves no tag.
  ASSERT_EQ(mkfifo((dir + "fifo.mp3").c_str(), 0600), 0);
  for (const std::string& path : {dir + "fifo.mp3", dir, dir + "missing.mp3"}) {
    SCOPED_TRACE(path);
    TData good = TextValue(other);
    reader.Read(good);
    ASSERT_EQ(reader.Items().size(), 6u);
    Leftovers leftovers;
    TData v = TextValue(path);
    reader.Read(v);
    EXPECT_TRUE(reader.Items().empty());
    leftovers.Check();
  }
}

}  // namespace id3_robustness_test
