#pragma once
// TQVTempFileStream: writes a stream (as a rule a stored resource) to a new
// temporary file, and removes that file again.
//
// The file is named like the system's own temporary files: the temporary
// folder ($TMPDIR, else /tmp), the first three characters of Prefix, eight
// hexadecimal digits, then ".tmp", or Ext appended as it stands when Ext is
// set ("tmp" + "1A2B3C4D" + "mp3", no dot). Unlike a name that is first
// reserved and then reopened, the file under its final name is created
// exclusively (mode 0600, never through a link, never a file that was
// already there), so another user of the shared folder can neither plant
// the file we write nor make us write through a link; a clash draws new
// digits. The element owns at most one file: each Save removes the file of
// the previous one, and Delete and the destructor remove it, so the file is
// gone after every end of the program that destroys the scheme (an accepted
// close, and SIGINT/SIGTERM, which the program entry turns into one), and
// exit() removes the files of elements still alive (the display going away).
// A run that ends without any of these (SIGKILL, a power cut) leaves its
// files unlocked: the first Save of a later run removes every file of this
// shape in the folder that no running process holds (live_files.h).
//
// A file that cannot be made or written gives one line on stderr naming
// the folder ("flickerbox: cannot write a temporary mp3 file in /tmp: No
// space left on device").
//
// Threads: GUI thread (the caller's thread; no state is shared).

#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"
#include "engine/stream.h"

class TQVTempFileStream : public TElement {
 public:
  TQVTempFileStream() = default;
  // Removes the current file.
  ~TQVTempFileStream() override;

  // Appended in place of ".tmp" when not empty ("mp3" gives ...1A2B3C4Dmp3).
  std::string Ext;
  // Its first three characters (whole UTF-8 characters) begin the name.
  std::string Prefix;
  // Not owned.
  TStream* Stream = nullptr;

  TLink StreamPin;
  // The new file's full path, as a text value.
  TLink OnSaved;

  // Reads the stream (pin, else Stream, else the incoming stream value); no
  // stream, or an empty one: nothing happens. Otherwise removes the current
  // file, copies the whole stream from position 0 into a new file and
  // passes its path on through OnSaved. A file that cannot be created or
  // written (no temporary folder, disk full) is removed again, one line
  // says so and nothing is passed on; the element then has no file.
  void Save(TData& v);
  // Removes the current file, if any; the element then has none.
  void Delete(TData& v);
  // Data output: the current file's path, empty when there is none.
  void FileName(TData& v);

  const std::string& CurrentFileName() const { return file_name_; }

  // Clashing names tried before Save gives up.
  static constexpr int kNameAttempts = 100;
  // Draws the digits of each candidate name; null (the default) means the
  // system's random source. Tests set it to plant files at the names Save
  // will try.
  using TDigitSource = uint32_t (*)();
  static TDigitSource DigitSource;

 private:
  void RemoveFile();

  std::string file_name_;
  // Holds the lock on the current file (platform/process/live_files.h).
  int lock_ = -1;
};
