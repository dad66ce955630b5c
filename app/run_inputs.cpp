#include "app/run_inputs.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "elements/imaging/jpeg.h"
#include "engine/stream.h"
#include "platform/audio/audio_decoder.h"
#include "platform/pixels/jpeg_decoder.h"
#include "platform/process/file_reader.h"
#include "platform/process/file_writer.h"
#include "platform/video/clip_reader.h"

namespace {
const char* TrackRefusal(AudioError error) {
  switch (error) {
    case AudioError::FileOpen: return "cannot read the track";
    case AudioError::NoAudio: return "the file holds no sound";
    case AudioError::Memory: return "out of memory opening the track";
    default: return "not a track that can be played";
  }
}

bool SameFile(const struct stat& a, const std::string& path) {
  struct stat b;
  return !path.empty() && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}
}  // namespace

int Refuse(const std::string& why) {
  std::fprintf(stderr, "flickerbox: %s\n", why.c_str());
  return 2;
}

// Checked on what was opened (platform/process/file_reader.h): a FIFO
// would block for ever, /dev/zero would never end, and a huge file would be
// read whole before it is found too large.
std::string ReadPictureOption(const std::string& path, std::string& bytes) {
  std::string reason;
  switch (ReadFileBounded(path, TQVJpeg::kMaxDataBytes, &bytes, &reason)) {
    case TFileRead::Ok: break;
    case TFileRead::NotRegular: return "the picture is not a regular file: " + path;
    case TFileRead::TooLarge: return "the picture is too large: " + path;
    case TFileRead::Missing:
    case TFileRead::CannotOpen:
    case TFileRead::ReadFailed: return "cannot read the picture " + path + ": " + reason;
  }
  const std::string problem = PictureBytesProblem(bytes, false);
  return problem.empty() ? "" : "cannot use the picture " + path + ": " + problem;
}

std::string PictureBytesProblem(const std::string& bytes, bool whole) {
  // The element's own check of the header, so the command line refuses
  // what "загрузка JPG" refuses, in the same words.
  TQVJpeg trial;
  trial.SetPicture(new TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end())));
  if (trial.PictureWidth() == 0)
    return trial.Problem().empty() ? "not a JPEG picture" : trial.Problem();
  // What only decoding tells (a colour space that cannot be shown, a scan
  // bomb, more library memory than a picture may take) is found here too:
  // a run that found it at its first frame would make black frames and
  // answer success.
  TBitmap decoded;
  const TJpegResult result =
      DecodeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded);
  if (result == TJpegResult::None) return kJpegUndecodable;
  if (whole && result == TJpegResult::Partial) return "the picture is damaged";
  return "";
}

std::string OpenTrackOption(const std::string& path, int rate,
                            std::unique_ptr<AudioFileDecoder>& decoder) {
  AudioError error = AudioError::Ok;
  decoder = AudioFileDecoder::Open(path, rate, error);
  if (!decoder) return std::string(TrackRefusal(error)) + ": " + path;
  return "";
}

std::string CheckClipOption(const std::string& path, int waitMs, bool* noAnswer) {
  std::string why;
  *noAnswer = false;
  switch (ProbeClip(path, waitMs, &why)) {
    case TClipProbe::Clip: return "";
    case TClipProbe::NoAnswer:
      *noAnswer = true;
      return "cannot render: the clip " + path + ": " + why;
    case TClipProbe::NotAClip: break;
  }
  return "not a clip that can be played: " + path + (why.empty() ? "" : " (" + why + ")");
}

std::string CheckOutOption(const std::string& out, std::initializer_list<std::string> inputs,
                           std::string& target) {
  std::string why;
  target = ResolveWriteTarget(out, &why);
  if (target.empty()) return "--out cannot be written: " + out + ": " + why;
  struct stat existing;
  if (::stat(target.c_str(), &existing) == 0)
    for (const std::string& input : inputs)
      if (SameFile(existing, input))
        return "--out would write over one of the render's own files: " + out;
  return "";
}

std::string MakeDumpFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir)) return "cannot create " + dir;
  return "";
}
