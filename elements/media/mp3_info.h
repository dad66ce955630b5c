#pragma once
// TQVMP3_Info: the ID3 version 1 tag in the last 128 bytes of an MP3 file,
// offered as a read-only array of six texts: title, artist, album, year,
// comment and the genre number in decimal.
//
// Each text field ends at its first zero byte; nothing else is trimmed.
// Bytes that form valid UTF-8 are kept as they are; anything else is taken
// as Windows-1251 (the single-byte code page the program's texts come from)
// and converted to UTF-8.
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

  // Replaces the list with the tag of the file: six items, or none when the
  // file cannot be opened, is not a regular file, is shorter than 128 bytes
  // or has no "TAG" marker (case-sensitive). Reads only the 128 bytes of the
  // tag, within the file's size. Fires nothing.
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

