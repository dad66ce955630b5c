// The sound-burst detector on blocks made here: where bursts start and end,
// which bytes they carry, and the state carried from block to block.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "elements/media/volume_detector.h"
#include "engine/stream.h"
#include "tests/elements/logic/logic_fixture.h"
#include "tests/support/test_support.h"

namespace {

using VolumeDetector = LogicTest;
using Samples = std::vector<int16_t>;

std::vector<uint8_t> ToBytes(const Samples& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
  }
  return bytes;
}

Samples ToSamples(const std::vector<uint8_t>& bytes) {
  Samples samples;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return samples;
}

// Copies every burst while it is being fired, as a receiver must.
struct BurstLog {
  std::vector<Samples> bursts;
  std::vector<int64_t> positions;  // of the stream when it arrived
  std::vector<const uint8_t*> storage;
  void Take(TData& v) {
    TStream* s = StreamOf(v);
    ASSERT_NE(s, nullptr);
    positions.push_back(s->Position());
    std::vector<uint8_t> bytes(static_cast<size_t>(s->Size()));
    s->Read(bytes.data(), s->Size());
    bursts.push_back(ToSamples(bytes));
    storage.push_back(static_cast<TMemoryStream*>(s)->Bytes().data());
  }
};

struct Detector {
  TQVVolumeDetector element;
  BurstLog log;
  TMemoryStream block;  // reused for every block, as the recorder does
  Detector(int32_t threshold, int32_t start, int32_t stop) {
    element.Threshold = threshold;
    element.StartCount = start;
    element.StopCount = stop;
    Connect<&BurstLog::Take>(element.OnBurst, &log);
  }
  void Feed(const std::vector<uint8_t>& bytes) {
    block.SetSize(0);
    block.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    block.Seek(0);
    TData v;
    MakeStream(v, &block);
    FireEvent(LinkTo<&TQVVolumeDetector::Analyze>(&element), v);
  }
  Samples Pending() const { return ToSamples(element.BurstBuffer().Bytes()); }
};

// Loud samples are 6000 and above, quiet ones small, all distinct, so a
// burst's contents show exactly which samples it took.
TEST_F(VolumeDetector, BurstsAcrossBlocks) {
  struct Row {
    std::string what;
    int32_t threshold, start, stop;
    std::vector<Samples> blocks;
    std::vector<Samples> bursts;
    bool inBurst;
    Samples pending;  // the burst collected so far
  };
  const std::vector<Row> rows = {
      {"an all-quiet block changes nothing", 5000, 1, 3, {{1, 2, -3, 5000, -5000}}, {}, false, {}},
      {"the starting sample is not part of the burst; the rest of its block is not scanned",
       5000,
       1,
       3,
       {{1, 6001, 2, 3, 4, 5}},
       {},
       true,
       {2, 3, 4, 5}},
      {"a burst spans blocks and ends with the whole of its last block",
       5000,
       1,
       3,
       {{1, 6001, 2}, {3}, {4, 6001, 5, 6, 7, 8}},
       {{2, 3, 4, 6001, 5, 6, 7, 8}},
       false,
       {}},
      {"a second burst starts in the block where the first ended",
       5000,
       1,
       3,
       {{6001}, {1, 2, 3, 6002, 4, 5}, {6, 7, 8}},
       {{1, 2, 3, 6002, 4, 5}, {4, 5, 6, 7, 8}},
       false,
       {}},
      {"StopCount-1 quiet samples and a loud one keep the burst going",
       5000,
       1,
       3,
       {{6001}, {1, 2, 6002, 3, 4, 6003, 5, 6}},
       {},
       true,
       {1, 2, 6002, 3, 4, 6003, 5, 6}},
      {"then StopCount quiet ones end it",
       5000,
       1,
       3,
       {{6001}, {1, 2, 6002, 3, 4, 5, 6}},
       {{1, 2, 6002, 3, 4, 5, 6}},
       false,
       {}},
      {"-32768 is loud for a threshold of 32767, 32767 and -32767 are not",
       32767,
       1,
       3,
       {{32767, -32767, -32768, 9}},
       {},
       true,
       {9}},
      {"quiet samples do not reset the count towards StartCount",
       5000,
       3,
       3,
       {{6001, 1, 2, 6002, 3}, {4, 6003, 5}},
       {},
       true,
       {5}},
      {"the counter after a burst starts again from 0",
       5000,
       2,
       1,
       {{6001, 6002, 1}, {2, 6003, 3, 6004, 4}},
       {{1, 2, 6003, 3, 6004, 4}},
       true,
       {4}},
      {"StartCount and StopCount below 1 act as 1",
       5000,
       0,
       -5,
       {{1, 6001, 2}, {3, 6002}},
       {{2, 3, 6002}},
       true,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Detector d(row.threshold, row.start, row.stop);
    for (const Samples& block : row.blocks) d.Feed(ToBytes(block));
    EXPECT_EQ(d.log.bursts, row.bursts);
    EXPECT_EQ(d.element.InBurst(), row.inBurst);
    EXPECT_EQ(d.Pending(), row.pending);
    for (int64_t p : d.log.positions) EXPECT_EQ(p, 0);
  }
}

TEST_F(VolumeDetector, TheProgramsSettingsOnRecorderSizedBlocks) {
  // 256 samples per block; a burst starts at sample 20 of the first block
  // and ends at the 100th quiet sample of the second.
  Detector d(5000, 1, 100);
  Samples first(256, 100), second(256, -200);
  first[20] = -5001;
  d.Feed(ToBytes(first));
  d.Feed(ToBytes(second));
  ASSERT_EQ(d.log.bursts.size(), 1u);
  Samples expected(first.begin() + 21, first.end());
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(d.log.bursts[0], expected);
  EXPECT_FALSE(d.element.InBurst());
  EXPECT_EQ(d.element.Counter(), 0);
  EXPECT_EQ(d.element.BurstBuffer().Size(), 0);
}

TEST_F(VolumeDetector, StreamSourcesAndOddBlocks) {
  // No stream: nothing happens.
  Detector none(5000, 1, 1);
  TData empty;
  FireEvent(LinkTo<&TQVVolumeDetector::Analyze>(&none.element), empty);
  EXPECT_FALSE(none.element.InBurst());

  // A trailing odd byte is no sample (it would read past the block), but it
  // belongs to the burst's bytes.
  Detector odd(5000, 1, 2);
  odd.Feed({0x71, 0x17, 0xFF});  // 6001 and one byte of 0xFF
  EXPECT_TRUE(odd.element.InBurst());
  EXPECT_EQ(odd.element.BurstBuffer().Bytes(), (std::vector<uint8_t>{0xFF}));
  odd.Feed({0x01, 0x00, 0x80});  // one quiet sample: the loud byte 0x80.. is not read
  EXPECT_TRUE(odd.element.InBurst());
  odd.Feed({0x02, 0x00});
  ASSERT_EQ(odd.log.bursts.size(), 1u);

  // A block that is no memory stream, from the pin.
  const std::string path = TempDir() + "block.raw";
  TFileStream file(path, TFileStream::Mode::CreateOrTruncate);
  const std::vector<uint8_t> bytes = ToBytes({1, 6001, 2, 3});
  file.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  Detector fromPin(5000, 1, 1);
  Source pin;
  MakeStream(pin.answer, &file);
  Connect<&Source::Answer>(fromPin.element.StreamPin, &pin);
  TData unused;
  FireEvent(LinkTo<&TQVVolumeDetector::Analyze>(&fromPin.element), unused);
  EXPECT_EQ(fromPin.Pending(), (Samples{2, 3}));
  EXPECT_EQ(file.Position(), 4) << "left behind the starting sample";
}

TEST_F(VolumeDetector, TheBurstBufferIsReusedAndBounded) {
  Detector d(5000, 1, 1);
  d.element.MaxBurstBytes = 8;
  d.Feed(ToBytes({6001, 1, 2, 3, 4, 5, 6}));  // 12 bytes after the start
  d.Feed(ToBytes({7}));
  d.Feed(ToBytes({6002, 8}));
  d.Feed(ToBytes({9}));
  ASSERT_EQ(d.log.bursts.size(), 2u);
  EXPECT_EQ(d.log.bursts[0], (Samples{1, 2, 3, 4})) << "a long burst keeps its first bytes";
  EXPECT_EQ(d.log.bursts[1], (Samples{8, 9}));
  EXPECT_EQ(d.log.storage[0], d.log.storage[1]) << "the second burst reused the first's memory";
}

}  // namespace
