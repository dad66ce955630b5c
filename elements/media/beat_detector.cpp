#include "elements/media/beat_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/stream.h"
#include "platform/audio/beat_tracker.h"

namespace {
// Taps further apart than this start a new count.
constexpr double kTapGap = 2.0;
// How often (in blocks) a grid is given to the tracker again, so that the
// two clocks' drift never adds up.
constexpr int kGridRefreshBlocks = 200;
}  // namespace

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TQVBeatDetector::TQVBeatDetector() = default;
TQVBeatDetector::~TQVBeatDetector() = default;

std::string TQVBeatDetector::TempoTextOf(double bpm) {
  if (!(bpm > 0)) return "\xE2\x80\x94";  // an em dash
  char text[32];
  std::snprintf(text, sizeof text, "%.1f BPM", bpm);
  return text;
}

TSoundEvents TQVBeatDetector::Chosen() const { return chosen_; }

void TQVBeatDetector::Event(void* user, const TBeatEvent& event) {
  auto* self = static_cast<TQVBeatDetector*>(user);
  bool fire = false;
  switch (event.Kind) {
    case TBeatEvent::TKind::Onset:
      self->onsets_.fetch_add(1, std::memory_order_relaxed);
      fire = self->chosen_ == TSoundEvents::Onsets;
      break;
    case TBeatEvent::TKind::Beat: {
      const uint64_t beats = self->beats_.fetch_add(1, std::memory_order_relaxed) + 1;
      {
        std::lock_guard<std::mutex> hold(self->listenerLock_);
        if (self->beatListener_) self->beatListener_(beats);
      }
      fire = self->chosen_ == TSoundEvents::Beats || self->chosen_ == TSoundEvents::HalfBeats ||
             (self->chosen_ == TSoundEvents::SecondBeats && event.BeatIndex % 2 == 0);
      break;
    }
    case TBeatEvent::TKind::HalfBeat: fire = self->chosen_ == TSoundEvents::HalfBeats; break;
  }
  if (fire) FireEmpty(self->OnEvent);
}

void TQVBeatDetector::SetBeatListener(std::function<void(uint64_t)> listener) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  beatListener_ = std::move(listener);
}

void TQVBeatDetector::Analyze(TData& v) {
  TStream* block = ReadStream(v, StreamPin, nullptr);
  if (!block) return;
  if (!tracker_) tracker_ = std::make_unique<TBeatTracker>(Freq > 0 ? Freq : 44100, &Event, this);

  if (PullInteger(BeatsPin) == 1) chosen_ = TSoundEvents::Beats;
  else if (PullInteger(SecondBeatsPin) == 1) chosen_ = TSoundEvents::SecondBeats;
  else if (PullInteger(HalfBeatsPin) == 1) chosen_ = TSoundEvents::HalfBeats;
  else if (PullInteger(OnsetsPin) == 1) chosen_ = TSoundEvents::Onsets;
  else chosen_ = TSoundEvents::Bursts;

  // The samples, copied out: a stream's bytes need not be aligned for
  // 16-bit reads. The copy only grows.
  const int64_t position = block->Position();
  const int64_t size = std::max<int64_t>(block->Size(), 0);
  const size_t samples = static_cast<size_t>(size / 2);
  if (scratch_.size() < samples) scratch_.resize(samples);
  if (const auto* memory = dynamic_cast<const TMemoryStream*>(block)) {
    std::memcpy(scratch_.data(), memory->Bytes().data(), samples * 2);
  } else {
    block->Seek(0);
    const int64_t got = std::max<int64_t>(block->Read(scratch_.data(), int64_t(samples) * 2), 0);
    std::fill(scratch_.begin() + got / 2, scratch_.begin() + static_cast<int64_t>(samples), 0);
    block->Seek(position);
  }

  TakeGrid(tracker_->Position() + static_cast<int64_t>(samples));
  tracker_->Feed(scratch_.data(), samples);
  // Taps hold until the music's own beat is found again.
  if (tapGrid_ && tracker_->Locked()) {
    tracker_->ClearGrid();
    tapGrid_ = false;
    tapped_.store(false, std::memory_order_relaxed);
  }
  bpm_.store(tracker_->Bpm(), std::memory_order_relaxed);
  confidence_.store(tracker_->Confidence(), std::memory_order_relaxed);
}

// Takes a new grid from the GUI thread, mapping the steady clock onto the
// stream's samples: the block's end is heard now, or a little before (a
// block may come late, never early), so the least offset seen is kept,
// creeping up by a microsecond a block to follow the clocks' drift.
void TQVBeatDetector::TakeGrid(int64_t blockEnd) {
  const int rate = tracker_->SampleRate();
  const double instant = SteadySeconds() - double(blockEnd) / rate;
  if (!streamStartKnown_ || instant < streamStart_) streamStart_ = instant;
  else streamStart_ += 1e-6;
  streamStartKnown_ = true;

  const uint64_t sequence = gridSequence_.load(std::memory_order_acquire);
  if (sequence & 1) return;  // being written: the next block takes it
  const bool changed = sequence != takenSequence_;
  if (!changed && !(tracker_->HasGrid() && ++blocksSinceGrid_ >= kGridRefreshBlocks)) return;
  const double bpm = gridBpm_.load(std::memory_order_relaxed);
  const double origin = gridOrigin_.load(std::memory_order_relaxed);
  const bool taps = gridFromTaps_.load(std::memory_order_relaxed);
  if (gridSequence_.load(std::memory_order_acquire) != sequence) return;
  takenSequence_ = sequence;
  blocksSinceGrid_ = 0;
  if (!(bpm > 0)) {
    if (tracker_->HasGrid()) tracker_->ClearGrid();
    tapGrid_ = false;
    return;
  }
  if (changed && taps) tracker_->Reset();  // listen anew: the music's beat must be found again
  tapGrid_ = taps;
  tracker_->SetGrid(TStreamGrid{bpm, origin - streamStart_});
}

void TQVBeatDetector::Publish(double bpm, double beatOrigin, bool taps) {
  const uint64_t sequence = gridSequence_.load(std::memory_order_relaxed);
  gridSequence_.store(sequence + 1, std::memory_order_release);
  gridBpm_.store(bpm, std::memory_order_relaxed);
  gridOrigin_.store(beatOrigin, std::memory_order_relaxed);
  gridFromTaps_.store(taps, std::memory_order_relaxed);
  gridSequence_.store(sequence + 2, std::memory_order_release);
  tapped_.store(taps && bpm > 0, std::memory_order_relaxed);
  // Shown at once, also before (or without) a block from the microphone;
  // the next block says what the tracker makes of it.
  if (bpm > 0) bpm_.store(std::clamp(bpm, 20.0, 400.0), std::memory_order_relaxed);
}

void TQVBeatDetector::SetGrid(const TBeatGrid& grid) {
  const bool valid = grid.Bpm > 0 && std::isfinite(grid.Bpm) && std::isfinite(grid.BeatOrigin);
  Publish(valid ? grid.Bpm : 0, valid ? grid.BeatOrigin : 0, false);
}

void TQVBeatDetector::ClearGrid() { Publish(0, 0, false); }

void TQVBeatDetector::Tap(TData&) {
  const double now = SteadySeconds();
  if (tapCount_ > 0 && now - taps_[static_cast<size_t>(tapCount_ - 1)] > kTapGap) tapCount_ = 0;
  if (tapCount_ == static_cast<int>(taps_.size())) {
    std::move(taps_.begin() + 1, taps_.end(), taps_.begin());
    --tapCount_;
  }
  taps_[static_cast<size_t>(tapCount_++)] = now;
  if (tapCount_ < 2) return;
  const double interval = (now - taps_[0]) / (tapCount_ - 1);
  if (interval <= 0) return;
  Publish(60.0 / interval, now, true);
}

void TQVBeatDetector::ClearTaps(TData&) {
  tapCount_ = 0;
  if (tapped_.load(std::memory_order_relaxed)) Publish(0, 0, false);
}

void TQVBeatDetector::TellTempo(TData&) {
  const std::string text = TempoTextOf(Bpm());
  if (text == toldTempo_) return;
  toldTempo_ = text;
  FireText(OnTempo, text);
}

void TQVBeatDetector::BurstsChosen(TData& v) {
  const bool any = PullInteger(BeatsPin) == 1 || PullInteger(SecondBeatsPin) == 1 ||
                   PullInteger(HalfBeatsPin) == 1 || PullInteger(OnsetsPin) == 1;
  MakeInteger(v, any ? 0 : 1);
}

void TQVBeatDetector::TempoText(TData& v) { MakeText(v, TempoTextOf(Bpm())); }
