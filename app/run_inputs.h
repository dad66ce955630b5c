#pragma once
// The inputs of a run named on the command line - the track, the picture,
// the clip, the file or folder written - checked before anything is made,
// and the one-line refusal of what cannot be followed. The program entry,
// the headless run and the render all check through here, so the same
// fault is refused in the same words whichever run meets it.
//
// Each check answers "" when the input can be used, else the refusal
// naming it, for Refuse to say. Any thread; none is made to be called once
// the scheme runs.

#include <initializer_list>
#include <memory>
#include <string>

class AudioFileDecoder;

// Says `why` in one line on stderr and answers 2, the status of a command
// line that cannot be followed.
int Refuse(const std::string& why);

// Reads a JPEG picture file named on the command line into `bytes`: "" when
// it was read, its header is one the picture element takes (a JPEG of at
// most kMaxJpegPixels pixels) and it decodes, else the one-line refusal
// naming the file. Only a regular file no longer than a picture can be is
// read. The trial decode costs one decode more at the start; a run that
// found the fault at its first frame would make black frames.
std::string ReadPictureOption(const std::string& path, std::string& bytes);

// Why the JPEG picture `bytes` cannot be shown, in the words of a refusal
// ("not a JPEG picture", "larger than 64 megapixels: 9000 x 8000"); "" when
// it can. `whole`: a picture damaged after its header, which would show
// its decoded rows over black, counts as damaged too.
std::string PictureBytesProblem(const std::string& bytes, bool whole);

// Opens the track `path` for decoding at `rate` into `decoder`.
std::string OpenTrackOption(const std::string& path, int rate,
                            std::unique_ptr<AudioFileDecoder>& decoder);

// Whether the clip `path` opens and has a picture that can be played,
// waiting at most `waitMs` for a file that does not answer (a file system
// that stopped); `*noAnswer` tells that case, which is no fault of the
// command line.
std::string CheckClipOption(const std::string& path, int waitMs, bool* noAnswer);

// Resolves `out`, the file a run writes, into `target`: a regular file or a
// new name (a link to a regular file is written through), never one of the
// run's own `inputs` ("" entries are none).
std::string CheckOutOption(const std::string& out, std::initializer_list<std::string> inputs,
                           std::string& target);

// Makes the folder `dir` frames are written into, with its parents.
std::string MakeDumpFolder(const std::string& dir);
