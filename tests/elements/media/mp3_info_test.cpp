// The tag reader: the texts of the tags of each kind of track, the ID3
// version 1 block's fields when they are all a file has, the file name
// when it has none, the texts' code page and the array value behind Tags.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "elements/media/mp3_info.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/support/test_support.h"

namespace {

using Mp3Info = LogicTest;
using V = std::vector<std::string>;

// A 128-byte tag block; every field zero-filled unless given.
struct Tag {
  std::string marker = "TAG";
  std::string title, artist, album, year, comment;
  uint8_t genre = 0;

  std::string Bytes() const {
    std::string block(128, '\0');
    auto put = [&](int offset, int length, const std::string& text) {
      block.replace(offset, std::min<size_t>(text.size(), length), text.substr(0, length));
    };
    put(0, 3, marker);
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    put(97, 30, comment);
    block[127] = static_cast<char>(genre);
    return block;
  }
};

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

V ReadTags(TQVMP3_Info& info, const std::string& path) {
  TData v = TextValue(path);
  info.Read(v);
  return info.Items();
}

TEST_F(Mp3Info, FieldsOfTheTagBlock) {
  const std::string audio(1000, '\xFF');  // stands in for MPEG frames
  const std::string blanks26(26, ' ');
  const std::string zeros26(26, '\0');
  struct Row {
    std::string what;
    std::string bytes;
    V items;
  };
  Tag full;
  full.title = "Title";
  full.artist = "Artist  ";  // trailing blanks stay
  full.album = "Album";
  full.year = "2007";
  full.comment = "Comment";
  full.genre = 17;
  Tag blanks;
  blanks.title = "Word" + blanks26;
  blanks.genre = 255;
  Tag zeros;
  zeros.title = "Word" + zeros26;
  zeros.artist = std::string("ab\0cd", 5);  // bytes after a zero are lost
  Tag v11;                                  // comment, zero, track number
  v11.comment = std::string(28, 'c') + std::string("\0\x05", 2);
  v11.year = "1999";
  Tag lower;
  lower.marker = "tag";
  lower.title = "Title";
  Tag full30;  // fields that fill their width have no zero at all
  full30.title = std::string(30, 'T');
  full30.album = std::string(30, 'A');

  const std::vector<Row> rows = {
      {"full", audio + full.Bytes(), {"Title", "Artist  ", "Album", "2007", "Comment", "17"}},
      {"blanks", audio + blanks.Bytes(), {"Word" + blanks26, "", "", "", "", "255"}},
      {"zeros", audio + zeros.Bytes(), {"Word", "ab", "", "", "", "0"}},
      // A track always has a title: the file name stands in for an empty one.
      {"v1.1", audio + v11.Bytes(), {"t", "", "", "1999", std::string(28, 'c'), "0"}},
      {"width",
       audio + full30.Bytes(),
       {std::string(30, 'T'), "", std::string(30, 'A'), "", "", "0"}},
      {"tag only", full.Bytes(), {"Title", "Artist  ", "Album", "2007", "Comment", "17"}},
      // No tag: the file name without its extension is the title.
      {"lower-case marker", audio + lower.Bytes(), {"t", "", "", "", "", ""}},
      {"127 bytes", full.Bytes().substr(0, 127), {"t", "", "", "", "", ""}},
      {"empty", "", {"t", "", "", "", "", ""}},
      {"marker not at the end", full.Bytes() + audio, {"t", "", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    TQVMP3_Info info;
    EXPECT_EQ(ReadTags(info, WriteFile("t.mp3", row.bytes)), row.items) << row.what;
  }
}

TEST_F(Mp3Info, NoTagInFilesThatCannotBeRead) {
  const std::string dir = TempDir() + "folder.mp3";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string fifo = TempDir() + "fifo.mp3";  // opening it must not wait for a writer
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Tag tag;
  tag.title = "x";
  const std::string tagged = WriteFile("tagged.mp3", tag.Bytes());
  for (const std::string& path : {TempDir() + "missing.mp3", dir, fifo, std::string()}) {
    TQVMP3_Info info;
    ASSERT_EQ(ReadTags(info, tagged).size(), 6u);
    EXPECT_EQ(ReadTags(info, path), V{}) << path << ": a Read of no file empties the list";
  }
}

// A tenth of a second of sound in the format of `name`'s extension, tagged
// by ffmpeg with `options` (its -metadata and muxer options).
bool MakeTrack(const std::string& path, const std::string& options) {
  const std::string command = "ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=0.1 " +
                              options + " '" + path + "' </dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_F(Mp3Info, TagsOfEveryKindOfTrack) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  // Longer than an ID3 version 1 field, and not in Latin-1.
  const std::string longTitle = "Песня о том, что тридцать байтов мало для названия";
  const std::string tagged =
      " -metadata title='" + longTitle + "' -metadata artist='Группа Кино' -metadata album=Album";
  struct Row {
    std::string file;
    std::string options;
    std::string title;
    std::string artist;
    Tag v1 = {};  // appended when it has a title
  };
  Tag oldTag;
  oldTag.title = "Only Version One";
  oldTag.artist = "Old Tagger";
  const std::vector<Row> rows = {
      {"v23.mp3", "-id3v2_version 3" + tagged, longTitle, "Группа Кино"},
      {"v24.mp3", "-id3v2_version 4" + tagged, longTitle, "Группа Кино"},
      // Both versions: the second one's texts, whole.
      {"both.mp3", "-id3v2_version 3" + tagged, longTitle, "Группа Кино", oldTag},
      {"v1.mp3", "-id3v2_version 0", "Only Version One", "Old Tagger", oldTag},
      {"vorbis.flac", tagged, longTitle, "Группа Кино"},
      {"vorbis.ogg", "-c:a libvorbis" + tagged, longTitle, "Группа Кино"},
      {"atoms.m4a", "-c:a aac" + tagged, longTitle, "Группа Кино"},
      {"info.wav", tagged, longTitle, "Группа Кино"},
      {"title only.flac", "-metadata title=Alone", "Alone", ""},
      {"artist only.ogg", "-c:a libvorbis -metadata artist=Nobody", "artist only", "Nobody"},
      {"no tag.mp3", "-id3v2_version 0 -map_metadata -1", "no tag", ""},
      {"no tag.flac", "-map_metadata -1 -fflags +bitexact", "no tag", ""},
      {"no tag.wav", "-map_metadata -1 -fflags +bitexact", "no tag", ""},
      {"no.tag.here.m4a", "-c:a aac -map_metadata -1 -fflags +bitexact", "no.tag.here", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string path = TempDir() + row.file;
    ASSERT_TRUE(MakeTrack(path, row.options));
    if (!row.v1.title.empty())
      std::ofstream(path, std::ios::binary | std::ios::app) << row.v1.Bytes();
    TQVMP3_Info info;
    const V items = ReadTags(info, path);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0], row.title);
    EXPECT_EQ(items[1], row.artist);
  }
}

TEST_F(Mp3Info, TagTextsAreOneLineOfBoundedLength) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  std::string huge;
  for (int i = 0; i < 2000; ++i) huge += "ж";
  const std::string path = TempDir() + "odd.flac";
  ASSERT_TRUE(MakeTrack(path, "-metadata title='" + huge + "' -metadata artist=\"two\nlines\""));
  TQVMP3_Info info;
  const V items = ReadTags(info, path);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], huge.substr(0, 512 * 2)) << "512 characters, cut between two";
  EXPECT_EQ(items[1], "two lines");
}

TEST_F(Mp3Info, TextsAreUtf8OrWindows1251) {
  Tag tag;
  tag.title = "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8 \xB9";  // "Привет Ёё №" in Windows-1251
  tag.artist = "Кино";                                   // already UTF-8
  tag.album = "\xC0\xE1\x98";                            // 0x98 is unassigned
  tag.comment = "caf\xE9";                               // é in Latin-1 is no UTF-8
  TQVMP3_Info info;
  const V items = ReadTags(info, WriteFile("ru.mp3", tag.Bytes()));
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0], "Привет Ёё №");
  EXPECT_EQ(items[1], "Кино");
  EXPECT_EQ(items[2], "Аб\uFFFD");
  EXPECT_EQ(items[4], "cafй");  // taken as the program's code page
}

TEST_F(Mp3Info, TagsArrayReadsThroughTheElement) {
  Tag tag;
  tag.title = "T";
  tag.artist = "Ar";
  tag.album = "Al";
  tag.genre = 9;
  TQVMP3_Info info;
  TData value;
  info.Tags(value);
  TArrayAccess* array = ArrayOf(value);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->CallCount(), 0);

  ReadTags(info, WriteFile("a.mp3", tag.Bytes()));
  EXPECT_EQ(array->CallCount(), 6) << "the value obtained earlier shows the new list";
  struct Row {
    TData index;
    bool found;
    std::string item;
  };
  const std::vector<Row> rows = {
      {TextValue("2"), true, "Al"},   {IntegerValue(0), true, "T"}, {IntegerValue(5), true, "9"},
      {RealValueOf(1.0), true, "Ar"}, {IntegerValue(6), false, ""}, {IntegerValue(-1), false, ""},
      {TextValue("two"), false, ""},  {TextValue(""), false, ""},
  };
  for (const Row& row : rows) {
    TData out;
    EXPECT_EQ(array->CallGet(row.index, out), row.found) << Describe(row.index);
    if (row.found) {
      EXPECT_EQ(Describe(out), "t:" + row.item);
    }
  }
  // The pin wins over the incoming value.
  Source pin{TextValue(TempDir() + "missing.mp3")};
  Connect<&Source::Answer>(info.FileNamePin, &pin);
  ReadTags(info, TempDir() + "a.mp3");
  EXPECT_EQ(array->CallCount(), 0);
}

}  // namespace
