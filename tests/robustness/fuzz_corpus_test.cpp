// Every input kept under fuzz/corpus/ (the seeds and the inputs fuzzing
// found, crashes included once mended) goes through its loader again, as
// the fuzz targets drive it: none may crash, hang or leave a file behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "elements/controls/edit.h"
#include "elements/media/mp3_info.h"
#include "platform/audio/audio_decoder.h"
#include "platform/pixels/jpeg_decoder.h"
#include "platform/video/clip_reader.h"
#include "platform/video/video_frames.h"
#include "tests/robustness/robustness.h"

namespace fuzz_corpus_test {

using namespace robustness;

// The files of fuzz/corpus/<target>/, in name order.
std::vector<std::string> Corpus(const std::string& target) {
  std::vector<std::string> files;
  // With the error code passed in, a folder that can't be opened gives an empty walk instead of an
  // exception, so it fails the emptiness check below.
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(SourceDir() + "/fuzz/corpus/" + target, ec))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  // Directory order is unspecified; sorting makes each run take the inputs in the same order.
  std::sort(files.begin(), files.end());
  EXPECT_FALSE(files.empty()) << "no corpus for " << target;
  return files;
}

// A copy in the temporary folder, as loaders that take a name get it.
std::string Copy(const std::string& file) {
  // Each call overwrites the same file, so a path from an earlier call now holds the newer bytes.
  const std::string path = TempDir() + "input";
  WriteFile(path, ReadFile(file));
  return path;
}

TEST(FuzzCorpus, Jpeg) {
  for (const std::string& file : Corpus("fuzz_jpeg")) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> data = ReadFile(file);
    TJpegHeader header;
    const bool readable = ReadJpegHeader(data.data(), data.size(), header);
    TBitmap out;
    // Refusal is a fine outcome; a decoded picture must agree with what the header alone gave.
    if (DecodeJpeg(data.data(), data.size(), out) != TJpegResult::None) {
      EXPECT_TRUE(readable);
      EXPECT_EQ(uint32_t(out.Width()), header.Width);
    }
  }
}

TEST(FuzzCorpus, Id3v1) {
  // One reader takes all the inputs, so each Read starts from the state the previous file left.
  TQVMP3_Info reader;
  for (const std::string& file : Corpus("fuzz_id3v1")) {
    SCOPED_TRACE(file);
    TData v = TextValue(Copy(file));
    reader.Read(v);
    EXPECT_TRUE(reader.Items().empty() || reader.Items().size() == 6);
  }
}

TEST(FuzzCorpus, AudioFirstSecond) {
  for (const std::string& file : Corpus("fuzz_audio")) {
    SCOPED_TRACE(file);
    const std::string path = Copy(file);
    // Taken after Copy, or the copy itself would count as left behind.
    Leftovers leftovers;
    AudioError error = AudioError::Ok;
    auto decoder = AudioFileDecoder::Open(path, 44100, error);
    if (decoder) {
      std::vector<float> frames;
      // One second is 44100 * 2 = 88200 floats; a shorter input ends the loop when DecodeMore
      // returns false.
      while (frames.size() < 44100 * 2 && decoder->DecodeMore(frames)) {
      }
    }
    // The decoder must be gone before the check, which counts open descriptors.
    decoder.reset();
    leftovers.Check();
  }
}

TEST(FuzzCorpus, ClipFirstFrames) {
  for (const std::string& file : Corpus("fuzz_clip")) {
    SCOPED_TRACE(file);
    const std::string path = Copy(file);
    Leftovers leftovers;
    // The reader lives only inside this if, so it is destroyed before the leftovers are checked.
    if (auto reader = TClipReader::Open(path)) {
      for (int i = 0; i < 8; ++i) {
        AVFrame* frame = nullptr;
        double seconds = 0;
        if (reader->Next(frame, seconds) != TClipReader::TRead::Frame) break;
        // The product is taken in 64 bits: 65536 x 65536 would overflow an int.
        EXPECT_LE(int64_t(frame->width) * frame->height, kMaxVideoPixels);
      }
    }
    leftovers.Check();
  }
}

TEST(FuzzCorpus, EditInteger) {
  for (const std::string& file : Corpus("fuzz_edit_integer")) {
    const std::vector<uint8_t> bytes = ReadFile(file);
    int32_t value = 0;
    // The result is ignored: any bytes, zeros included, only have to come through the parser
    // without a crash.
    ParseEditInteger(std::string(bytes.begin(), bytes.end()), value);
  }
}

}  // namespace fuzz_corpus_test
