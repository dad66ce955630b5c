#pragma once
// TQVMP3_Info: the tags of a track, offered as a read-only array of six
// texts: title, artist, album, year, comment and genre.
//
// Where the texts come from, first found first:
// - the track's own tags as the audio platform reads them (ID3 version 2,
//   Vorbis comments, MP4 atoms, RIFF INFO, APE; audio_tags.h): full length
//   up to 512 characters, control characters as spaces, the genre as the
//   tag spells it;
// - else an ID3 version 1 tag in the last 128 bytes: each text field ends
//   at its first zero byte and nothing else is trimmed; the genre is its
//   number in decimal;
// - else nothing but the title, which is the file name without its folder
//   and extension (the other five texts are empty).
// A title a tag leaves empty is the file name too, so a track always has
// one. Bytes that form valid UTF-8 are kept as they are; anything else is
// taken as Windows-1251 (the single-byte code page the program's texts come
// from) and converted to UTF-8.
//
// Threads: GUI thread (the caller's thread; no state is shared).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/element.h"
#include "engine/link.h"

class TQVMP3_Info : public TElement {
 public:
  TQVMP3_Info();

  // The path of the file; no default (the pin, else the incoming value).
  TLink FileNamePin;

  // Replaces the list with the tags of the file: six items, or none when
  // the file cannot be opened or is not a regular file (a FIFO is never
  // waited on). Fires nothing.
  void Read(TData& v);
  // Data output: an array value over the current list (it reads through the
  // element, so it always shows the latest Read). Count is 0 or 6; Get takes
  // its index by ToIntegerOrMinusOne and answers a text, failing outside
  // 0..Count-1.
  void Tags(TData& v);

  const std::vector<std::string>& Items() const { return tags_; }

 private:
  static bool Get(void* self, const TData& index, TData& out);
  static int32_t Count(void* self);

  std::vector<std::string> tags_;
  TArrayAccess access_;
};
