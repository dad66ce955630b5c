#include "platform/audio/beat_tracker.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr double kMinBpm = 60;
constexpr double kMaxBpm = 200;
// The comb's multiples of a period: two and four beats, where the bars of
// most music repeat, rather than three, which a period of three quarters of
// the beat shares with the beat.
constexpr int kHarmonics = 3;
constexpr int kMultiples[kHarmonics] = {1, 2, 4};
// Memory of the tempo's autocorrelation, in seconds.
constexpr double kTempoMemory = 8;
// Sound before a tempo may be told.
constexpr double kWarmUp = 2;
// A hop quieter than this (RMS, full scale 1) is silence.
constexpr float kSilentRms = 0.001f;
// Silence after which the tempo is dropped, and after which it is forgotten.
constexpr double kSilenceUnlock = 1.5;
constexpr double kSilenceForget = 3;
// The confidence that locks the tempo, and the one below which it unlocks.
constexpr double kLockAt = 0.30;
constexpr double kUnlockAt = 0.18;
// The cumulative beat score: the weight of the past, and how sharply a gap
// other than the period is penalised.
constexpr double kAlpha = 0.9;
constexpr double kTightness = 5;
// How long a new tempo must stay ahead before it replaces the current one.
constexpr double kSwitchAfter = 1.0;
// Where the high bands begin, and their weight in the onset curve.
constexpr double kHighBandsFrom = 3000;
constexpr double kHighBandWeight = 0.15;
// The width, in octaves, of the tempo's leaning towards 120 BPM.
constexpr double kPriorOctaves = 1.0;
// How much more the off-beat grid must carry to take over the beat.
constexpr double kFlipRatio = 1.3;
// An onset: strength over its recent mean, the least flux, the least gap.
constexpr double kOnsetOverMean = 2.0;
constexpr double kOnsetFloor = 0.02;
constexpr double kMinOnsetGap = 0.04;
// The 4:3 check: how far back it looks, how much more a beat the other
// period's grid must carry, and the least share of the comb's score it
// must have.
constexpr double kAlignWindow = 6;
constexpr double kAlignOver = 1.15;
constexpr double kAlignCombShare = 0.5;
// How much of the beat score a new tempo makes again.
constexpr double kRescoreSeconds = 4;
// Tempo estimates a second.
constexpr double kEstimatesPerSecond = 8;

int PowerOfTwoNear(double x) {
  int p = 1;
  while (p * 2 <= x * 1.4142) p *= 2;
  return p;
}
}  // namespace

struct TBeatTracker::Impl {
  Impl(int rate, TSink sink, void* user);
  ~Impl();

  template <typename T>
  void Feed(const T* samples, size_t count);
  void Hop();
  void Estimate();
  double Comb(const float* s, double period) const;
  void SetPeriod(double period);
  void PredictBeat();
  void RescoreBeats();
  void TellDue();
  void Tell(TBeatEvent::TKind kind, int64_t sample);
  void ResetHeard();

  float& Odf(int64_t frame) { return odf[static_cast<size_t>(frame) & ringMask]; }
  float& Cum(int64_t frame) { return cum[static_cast<size_t>(frame) & ringMask]; }
  float& Low(int64_t frame) { return lowOdf[static_cast<size_t>(frame) & ringMask]; }
  double GridEvidence(double beatFrame);
  double AlignedEnergy(double period, int window);

  const int rate;
  const TSink sink;
  void* const user;
  int hop = 256;
  int win = 1024;
  double frameRate = 0;
  // Where a frame's onset curve peak stands against the onset that made it,
  // in samples: the window is centred on its last hop.
  int64_t frameOffset = 0;

  aubio_pvoc_t* pvoc = nullptr;
  fvec_t* in = nullptr;
  cvec_t* spectrum = nullptr;
  bool onsetArmed = true;
  int64_t lastOnset = -(int64_t(1) << 40);
  int filled = 0;
  double hopEnergy = 0;

  std::vector<size_t> bandEdges;
  std::vector<double> bandScale;
  std::vector<double> bandWeight;
  std::vector<float> lastLog;
  size_t ringMask = 0;
  std::vector<float> odf;     // the onset curve
  std::vector<float> cum;     // the cumulative beat score
  std::vector<float> lowOdf;  // the onset curve of the low bands
  int flipVotes = 0;
  double flipShift = 0;
  std::vector<float> raw;  // flux before its mean is taken off
  double rawSum = 0;
  std::vector<float> lowRaw;
  double lowRawSum = 0;
  int rawWindow = 32;
  std::vector<double> acf;  // leaky autocorrelation of the onset curve
  std::vector<float> smooth;
  std::vector<float> weights;  // the beat score's gap weights, by gap
  std::vector<float> future;
  double leak = 0;
  int maxLag = 0;

  int64_t position = 0;  // samples fed
  int64_t frame = -1;    // the latest hop's frame
  int64_t heardFrames = 0;
  int64_t silentFrames = 0;
  int estimateEvery = 20;

  // Tempo: the period in frames (0: none yet), the candidate that wants to
  // replace it and since when.
  double period = 0;
  double candidate = 0;
  int64_t candidateSince = 0;
  double confidence = 0;
  bool locked = false;
  int weightsFor = 0;

  // Beats: the frame of the latest beat predicted (and told), when to
  // predict the next, and the samples at which the next beat and half beat
  // are due (-1 none).
  int64_t lastBeatFrame = -1;
  int64_t predictAt = -1;
  int64_t beatDue = -1;
  int64_t halfDue = -1;
  int64_t lastBeatSample = -1;
  uint64_t beats = 0;

  bool hasGrid = false;
  TStreamGrid grid;
  int64_t gridNext = 0;  // the grid's next beat's index k
  bool gridHalfToldFor = false;
  int64_t gridFrom = 0;  // where the grid was given: nothing before it is told
};

TBeatTracker::Impl::Impl(int r, TSink s, void* u) : rate(r), sink(s), user(u) {
  hop = PowerOfTwoNear(rate * 256.0 / 44100.0);
  hop = std::max(hop, 64);
  win = hop * 4;
  frameRate = double(rate) / hop;
  frameOffset = -(win / 2) + hop;
  pvoc = new_aubio_pvoc(static_cast<uint_t>(win), static_cast<uint_t>(hop));
  in = new_fvec(static_cast<uint_t>(hop));
  spectrum = new_cvec(static_cast<uint_t>(win));
  // Bands from 40 Hz to 16 kHz, four an octave, each at least one bin.
  const double binHz = double(rate) / win;
  size_t lastEdge = 1;
  bandEdges.push_back(lastEdge);
  for (double f = 40 * 1.189; f < std::min(16000.0, rate / 2.0); f *= 1.189) {
    const size_t edge = static_cast<size_t>(std::lround(f / binHz));
    if (edge > lastEdge) {
      bandEdges.push_back(edge);
      lastEdge = edge;
    }
  }
  for (size_t b = 0; b + 1 < bandEdges.size(); ++b) {
    bandScale.push_back(1000.0 / double(bandEdges[b + 1] - bandEdges[b]));
    // Cymbals and hats mostly fill the bars between the beats: heard, but
    // with less weight than the kicks, snares and bass below them.
    bandWeight.push_back(bandEdges[b] * binHz < kHighBandsFrom ? 1.0 : kHighBandWeight);
  }
  lastLog.assign(bandEdges.size(), 0.f);

  const double maxPeriod = frameRate * 60 / kMinBpm;
  maxLag = static_cast<int>(std::ceil(maxPeriod * kMultiples[kHarmonics - 1])) + 2;
  size_t ring = 1;
  while (ring < static_cast<size_t>(maxLag + 3 * maxPeriod + 8)) ring *= 2;
  ringMask = ring - 1;
  odf.assign(ring, 0.f);
  cum.assign(ring, 0.f);
  lowOdf.assign(ring, 0.f);
  raw.assign(static_cast<size_t>(rawWindow), 0.f);
  lowRaw.assign(static_cast<size_t>(rawWindow), 0.f);
  acf.assign(static_cast<size_t>(maxLag + 1), 0.0);
  smooth.assign(static_cast<size_t>(maxLag + 1), 0.f);
  weights.assign(static_cast<size_t>(2 * maxPeriod + 4), 0.f);
  future.assign(static_cast<size_t>(2 * maxPeriod + 4), 0.f);
  leak = std::exp(-1.0 / (kTempoMemory * frameRate));
  estimateEvery = std::max(1, static_cast<int>(frameRate / kEstimatesPerSecond));
}

TBeatTracker::Impl::~Impl() {
  del_cvec(spectrum);
  del_fvec(in);
  del_aubio_pvoc(pvoc);
}

void TBeatTracker::Impl::ResetHeard() {
  std::fill(acf.begin(), acf.end(), 0.0);
  std::fill(odf.begin(), odf.end(), 0.f);
  std::fill(cum.begin(), cum.end(), 0.f);
  period = candidate = 0;
  confidence = 0;
  locked = false;
  heardFrames = 0;
  lastBeatFrame = predictAt = -1;
  if (!hasGrid) beatDue = halfDue = -1;
}

template <typename T>
void TBeatTracker::Impl::Feed(const T* samples, size_t count) {
  while (count > 0) {
    // Up to the end of the hop or to the next event due, whichever is first.
    int64_t take = std::min<int64_t>(hop - filled, static_cast<int64_t>(count));
    for (int64_t due : {beatDue, halfDue})
      if (due > position && due < position + take) take = due - position;
    for (int64_t i = 0; i < take; ++i) {
      float x;
      if constexpr (sizeof(T) == 2) x = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
      else x = static_cast<float>(samples[i]);
      in->data[filled + i] = x;
      hopEnergy += double(x) * x;
    }
    filled += static_cast<int>(take);
    position += take;
    samples += take;
    count -= static_cast<size_t>(take);
    TellDue();
    if (filled == hop) {
      Hop();
      filled = 0;
      hopEnergy = 0;
      TellDue();
    }
  }
}

void TBeatTracker::Impl::Hop() {
  ++frame;
  const bool silent = std::sqrt(hopEnergy / hop) < kSilentRms;

  // The onset curve: how much the log energy of each band rose. Bands of
  // equal width in octaves give a kick's few low bins the weight of a hat's
  // many high ones, so the hats between the beats do not outweigh them.
  aubio_pvoc_do(pvoc, in, spectrum);
  double flux = 0;
  double lowFlux = 0;
  for (size_t b = 0; b + 1 < bandEdges.size(); ++b) {
    double energy = 0;
    for (size_t k = bandEdges[b]; k < bandEdges[b + 1]; ++k)
      energy += double(spectrum->norm[k]) * spectrum->norm[k];
    const float now = static_cast<float>(std::log1p(energy * bandScale[b]));
    const float rise = now - lastLog[b];
    if (rise > 0) {
      flux += rise * bandWeight[b];
      if (bandWeight[b] == 1.0) lowFlux += rise;
    }
    lastLog[b] = now;
  }
  flux = silent ? 0 : flux / double(bandEdges.size() - 1);
  lowFlux = silent ? 0 : lowFlux / double(bandEdges.size() - 1);
  const size_t r = static_cast<size_t>(frame % rawWindow);
  rawSum += flux - raw[r];
  raw[r] = static_cast<float>(flux);
  lowRawSum += lowFlux - lowRaw[r];
  lowRaw[r] = static_cast<float>(lowFlux);
  const double o = std::max(0.0, flux - rawSum / rawWindow);
  // The beats themselves are placed on the low bands alone: where a beat
  // falls is said by the kicks, snares and bass, not by the hats.
  const double low = std::max(0.0, lowFlux - lowRawSum / rawWindow);
  Odf(frame) = static_cast<float>(o);
  Low(frame) = static_cast<float>(low);

  // An onset: the first hop whose onset strength stands clearly above the
  // recent mean, told at once rather than at its peak a few hops later (as
  // a peak picker would, aubio's among them); armed again once the strength
  // has fallen back, and at most one in kMinOnsetGap.
  const double mean = rawSum / rawWindow;
  const bool strong = !silent && o > kOnsetOverMean * mean && flux > kOnsetFloor;
  if (strong && onsetArmed && position - lastOnset >= kMinOnsetGap * rate) {
    onsetArmed = false;
    lastOnset = position;
    TBeatEvent e;
    e.Kind = TBeatEvent::TKind::Onset;
    e.Sample = position;
    e.BeatIndex = beats;
    e.Bpm = hasGrid ? grid.Bpm : (locked ? 60 * frameRate / period : 0);
    sink(user, e);
  } else if (!strong && o < 0.5 * kOnsetOverMean * mean) {
    onsetArmed = true;
  }

  if (silent) {
    ++silentFrames;
    if (silentFrames > kSilenceForget * frameRate) {
      if (heardFrames > 0 || period > 0) ResetHeard();
      heardFrames = 0;
    }
  } else {
    silentFrames = 0;
  }
  // The gaps between the hits of a sparse beat are listened to as well:
  // only a silence long enough to drop the tempo stops the count.
  if (heardFrames > 0 || !silent) {
    if (silentFrames <= kSilenceUnlock * frameRate) ++heardFrames;
    else heardFrames = 0;
  }

  for (int l = 0; l <= maxLag && l <= frame; ++l)
    acf[static_cast<size_t>(l)] = leak * acf[static_cast<size_t>(l)] + o * Odf(frame - l);

  // The cumulative beat score.
  double best = 0;
  if (period > 0) {
    const int lo = std::max(1, static_cast<int>(std::round(period / 2)));
    const int hi =
        std::min(static_cast<int>(weights.size()) - 1, static_cast<int>(std::round(2 * period)));
    for (int v = lo; v <= hi && v <= frame; ++v)
      best = std::max(best, double(weights[static_cast<size_t>(v)]) * Cum(frame - v));
  }
  Cum(frame) = static_cast<float>((1 - kAlpha) * low + kAlpha * best);

  if (frame % estimateEvery == 0) Estimate();
  if (locked && !hasGrid && (predictAt < 0 || frame >= predictAt)) PredictBeat();
}

// The comb's score of `period`: the autocorrelation at its multiples.
double TBeatTracker::Impl::Comb(const float* s, double p) const {
  double sum = 0;
  for (int k = 1; k <= kHarmonics; ++k) {
    const double lag = kMultiples[k - 1] * p;
    const int i = static_cast<int>(lag);
    if (i + 1 > maxLag) return k > 1 ? sum / (k - 1) : 0;
    const double f = lag - i;
    sum += (1 - f) * s[i] + f * s[i + 1];
  }
  return sum / kHarmonics;
}

void TBeatTracker::Impl::Estimate() {
  if (acf[0] <= 1e-12) {
    confidence = 0;
    locked = false;
    return;
  }
  smooth[0] = static_cast<float>(acf[0]);
  for (int l = 1; l < maxLag; ++l)
    smooth[static_cast<size_t>(l)] = static_cast<float>(0.25 * acf[static_cast<size_t>(l - 1)] +
                                                        0.5 * acf[static_cast<size_t>(l)] +
                                                        0.25 * acf[static_cast<size_t>(l + 1)]);
  smooth[static_cast<size_t>(maxLag)] = static_cast<float>(acf[static_cast<size_t>(maxLag)]);
  const float* s = smooth.data();

  const double pMin = frameRate * 60 / kMaxBpm;
  const double pMax = frameRate * 60 / kMinBpm;
  double baseline = 0;
  const int b0 = static_cast<int>(pMin / 2);
  for (int l = b0; l <= maxLag; ++l) baseline += s[l];
  baseline /= (maxLag - b0 + 1);

  auto prior = [&](double p) {
    const double octaves = std::log2(60 * frameRate / p / 120);
    return std::exp(-0.5 * octaves * octaves / (kPriorOctaves * kPriorOctaves));
  };
  double bestP = 0;
  double bestScore = -1e300;
  for (double p = pMin; p <= pMax; p += 0.1) {
    const double score = (Comb(s, p) - baseline) * prior(p);
    if (score > bestScore) {
      bestScore = score;
      bestP = p;
    }
  }
  // Octave check: the comb of a period also rises at its double. Take the
  // double when the period's own first peak is weak against the double's
  // (the period is a subdivision: hats between the beats). The half is left
  // to the comb and its prior: dense sixteenths and ghost notes make a
  // half-beat peak nearly as strong as the beat's in many grooves, and
  // halving on it doubled their tempo.
  auto peak = [&](double p) {
    double m = 0;
    for (double d = -1; d <= 1; d += 0.5) {
      const double lag = p + d;
      const int i = static_cast<int>(lag);
      if (i < 0 || i + 1 > maxLag) continue;
      const double f = lag - i;
      m = std::max(m, (1 - f) * s[i] + f * s[i + 1]);
    }
    return m - baseline;
  };
  if (bestP * 2 <= pMax && peak(bestP) < 0.35 * peak(bestP * 2)) bestP *= 2;

  // The 4:3 check: in the first seconds the comb has heard a bar only once
  // or twice, and a period of three quarters of the beat (or four thirds)
  // can outscore the beat on the off-grid hits of a breakbeat. Such a
  // period drifts against the bar, so its best grid lands on the kicks and
  // snares hardly more than its other grids do; the beat's own grid lands
  // on them bar after bar. The period whose best grid stands clearly higher
  // above its others is taken, when the comb also finds it. (Not 3:2: a
  // tresillo's kicks keep a grid of two thirds of the beat as well as the
  // beat's own; nor the double or the half, whose grids share the beat's.)
  {
    const int window = static_cast<int>(
        std::min<double>({double(heardFrames), double(frame), kAlignWindow * frameRate}));
    const double here = AlignedEnergy(bestP, window);
    const double combHere = Comb(s, bestP) - baseline;
    double takeP = 0;
    double takeEnergy = here * kAlignOver;
    for (double ratio : {4 / 3.0, 3 / 4.0}) {
      const double p = bestP * ratio;
      if (p < pMin || p > pMax || window < 3 * p) continue;
      if (Comb(s, p) - baseline < kAlignCombShare * combHere) continue;
      const double there = AlignedEnergy(p, window);
      if (there > takeEnergy) {
        takeEnergy = there;
        takeP = p;
      }
    }
    if (takeP > 0) bestP = takeP;
  }

  // The fine period: the comb's maximum near it, its fourth multiple making
  // a frame of error a quarter frame of period.
  double fineP = bestP;
  double fineScore = -1e300;
  for (double p = bestP - 0.75; p <= bestP + 0.75; p += 0.02) {
    if (p < pMin * 0.95 || p > pMax * 1.05) continue;
    const double score = Comb(s, p);
    if (score > fineScore) {
      fineScore = score;
      fineP = p;
    }
  }

  const double energy = s[0] - baseline;
  confidence = energy > 0 ? std::clamp((Comb(s, fineP) - baseline) / energy, 0.0, 1.0) : 0.0;
  const bool heardEnough = heardFrames > kWarmUp * frameRate;
  const bool quiet = silentFrames > kSilenceUnlock * frameRate;
  const bool wasLocked = locked;
  if (!heardEnough || quiet) locked = false;
  else if (confidence >= kLockAt) locked = true;
  else if (confidence < kUnlockAt) locked = false;

  // Until the tempo locks, it follows the estimate at once: the wait for a
  // new tempo to stay ahead guards beats already told, and an estimate of
  // the first second, held while the next ones disagree among themselves,
  // would be locked on.
  if (period <= 0 || !wasLocked) {
    SetPeriod(fineP);
    candidate = 0;
    if (locked) {
      lastBeatFrame = -1;
      RescoreBeats();
    }
    return;
  }
  if (std::abs(fineP - period) <= 0.03 * period) {
    // The same tempo, more exactly: follow at once, smoothly.
    SetPeriod(period + 0.5 * (fineP - period));
    candidate = 0;
    return;
  }
  if (candidate <= 0 || std::abs(fineP - candidate) > 0.03 * candidate) {
    candidate = fineP;
    candidateSince = frame;
  } else if (frame - candidateSince >= kSwitchAfter * frameRate) {
    SetPeriod(fineP);
    candidate = 0;
    // A new tempo: where its beats fall is found anew, not carried over
    // from the old grid, half of whose beats may lie between the new ones.
    lastBeatFrame = -1;
    RescoreBeats();
  } else {
    candidate = fineP;
  }
}

void TBeatTracker::Impl::SetPeriod(double p) {
  period = p;
  const int key = static_cast<int>(std::round(p * 100));
  if (key == weightsFor) return;
  weightsFor = key;
  for (size_t v = 0; v < weights.size(); ++v) {
    const double x = v > 0 ? kTightness * std::log(double(v) / p) : 1e9;
    weights[v] = static_cast<float>(std::exp(-0.5 * x * x));
  }
}

// The beat score of the last seconds made again with the period now held:
// the one made with the old period has its peaks where the old grid's beats
// fell, and the new beats would be placed on them.
void TBeatTracker::Impl::RescoreBeats() {
  const int64_t from =
      std::max<int64_t>(0, frame - static_cast<int64_t>(kRescoreSeconds * frameRate));
  const int lo = std::max(1, static_cast<int>(std::round(period / 2)));
  const int hi =
      std::min(static_cast<int>(weights.size()) - 1, static_cast<int>(std::round(2 * period)));
  for (int64_t f = from; f <= frame; ++f) {
    double best = 0;
    for (int v = lo; v <= hi && f - v >= from; ++v)
      best = std::max(best, double(weights[static_cast<size_t>(v)]) * Cum(f - v));
    Cum(f) = static_cast<float>((1 - kAlpha) * Low(f) + kAlpha * best);
  }
}

// Projects the beat score into the coming beat and takes its best frame,
// weighed by where the period says the beat should fall.
void TBeatTracker::Impl::PredictBeat() {
  const int span =
      std::min(static_cast<int>(future.size()) - 1, static_cast<int>(std::ceil(1.5 * period)) + 1);
  const int lo = std::max(1, static_cast<int>(std::round(period / 2)));
  const int hi =
      std::min(static_cast<int>(weights.size()) - 1, static_cast<int>(std::round(2 * period)));
  for (int j = 1; j <= span; ++j) {
    double best = 0;
    for (int v = lo; v <= hi; ++v) {
      const int back = j - v;
      const double c = back > 0 ? future[static_cast<size_t>(back)] : Cum(frame + back);
      best = std::max(best, double(weights[static_cast<size_t>(v)]) * c);
    }
    future[static_cast<size_t>(j)] = static_cast<float>(kAlpha * best);
  }
  // The earliest frame whose sample is still to come.
  int first = 1;
  while (first < span && (frame + first) * hop + hop + frameOffset <= position) ++first;
  double expected = lastBeatFrame >= 0 ? double(lastBeatFrame) + period - frame : -1;
  int bestJ = first;
  double bestValue = -1;
  for (int j = first; j <= span; ++j) {
    double w = 1;
    if (expected > 0) {
      const double d = (j - expected) / (period / 4);
      w = std::exp(-0.5 * d * d);
    } else if (j > period) {
      break;
    }
    const double value = future[static_cast<size_t>(j)] * w;
    if (value > bestValue) {
      bestValue = value;
      bestJ = j;
    }
  }
  lastBeatFrame = frame + bestJ;
  // Phase refinement: the beat score can settle on the off-beats when they
  // carry as much as the beats (swung kicks, hats). The low bands over the
  // last eight beats say which grid the kicks and snares keep, every shift
  // tried frame by frame (a lock on a swung 16th is off by a fifth of a
  // beat, not by a simple fraction); another grid wins after two beats in a
  // row that say so, within a frame and a half of each other.
  if (heardFrames > 8 * period) {
    const double on = GridEvidence(double(lastBeatFrame));
    double bestShift = 0;
    double bestOff = on;
    for (double by = 3; by <= period - 3; by += 1) {
      const double off = GridEvidence(double(lastBeatFrame) + by);
      if (off > bestOff) {
        bestOff = off;
        bestShift = by / period;
      }
    }
    flipVotes = bestOff > kFlipRatio * on && std::abs(bestShift - flipShift) * period <= 1.5
                    ? flipVotes + 1
                    : 1;
    flipShift = bestOff > kFlipRatio * on ? bestShift : 0;
    if (flipShift > 0 && flipVotes >= 2) {
      flipVotes = 0;
      const int64_t by = static_cast<int64_t>(std::round(flipShift * period));
      lastBeatFrame += by;
      // The beat score follows the new grid: the old one's scores are
      // moved over to it.
      for (int64_t f = frame; f > frame - static_cast<int64_t>(3 * period) && f > by; --f)
        Cum(f) = Cum(f - by);
    }
  }
  beatDue = lastBeatFrame * hop + hop + frameOffset;
  if (beatDue < position) beatDue = position;
  predictAt = lastBeatFrame + static_cast<int64_t>(std::round(period / 2));
}

// The low bands' onset strength a beat on the best grid of `p` over the last
// `window` frames: each phase, frame by frame, its beats taken at their best
// within a frame either side.
double TBeatTracker::Impl::AlignedEnergy(double p, int window) {
  double best = 0;
  double all = 0;
  int used = 0;
  const int phases = static_cast<int>(std::ceil(p));
  for (int phase = 0; phase < phases; ++phase) {
    double sum = 0;
    int count = 0;
    for (double back = phase + 1; back + 1 < window; back += p) {
      const int64_t at = frame - static_cast<int64_t>(std::llround(back));
      sum += std::max({Low(at - 1), Low(at), Low(at + 1)});
      ++count;
    }
    if (count > 0) {
      best = std::max(best, sum / count);
      all += sum / count;
      ++used;
    }
  }
  return used > 0 ? best - all / used : 0;
}

// The low bands' onset strength on the grid through `beatFrame`, over the
// eight beats before the latest frame, each taken at its best within a
// frame either side.
double TBeatTracker::Impl::GridEvidence(double beatFrame) {
  double sum = 0;
  for (int k = 1; k <= 8; ++k) {
    const int64_t at = static_cast<int64_t>(std::llround(beatFrame - k * period));
    if (at - 1 < 0 || at + 1 > frame) continue;
    sum += std::max({Low(at - 1), Low(at), Low(at + 1)});
  }
  return sum;
}

void TBeatTracker::Impl::Tell(TBeatEvent::TKind kind, int64_t sample) {
  TBeatEvent e;
  e.Kind = kind;
  e.Sample = sample;
  e.Bpm = hasGrid ? grid.Bpm : (period > 0 ? 60 * frameRate / period : 0);
  e.BeatIndex = kind == TBeatEvent::TKind::Beat ? beats++ : (beats > 0 ? beats - 1 : 0);
  sink(user, e);
}

void TBeatTracker::Impl::TellDue() {
  if (hasGrid) {
    const double beatSamples = 60.0 * rate / grid.Bpm;
    for (;;) {
      const int64_t at =
          static_cast<int64_t>(std::llround((grid.Origin + gridNext * 60.0 / grid.Bpm) * rate));
      const int64_t half = at - static_cast<int64_t>(std::llround(beatSamples / 2));
      if (!gridHalfToldFor && half <= position && half >= gridFrom &&
          (lastBeatSample < 0 || half > lastBeatSample)) {
        gridHalfToldFor = true;
        Tell(TBeatEvent::TKind::HalfBeat, half);
        continue;
      }
      if (at > position) {
        beatDue = at;
        halfDue = half > position ? half : -1;
        return;
      }
      Tell(TBeatEvent::TKind::Beat, at);
      lastBeatSample = at;
      ++gridNext;
      gridHalfToldFor = false;
    }
  }
  if (beatDue >= 0 && beatDue <= position) {
    const int64_t at = beatDue;
    beatDue = -1;
    if (locked) {
      Tell(TBeatEvent::TKind::Beat, at);
      lastBeatSample = at;
      halfDue = at + static_cast<int64_t>(std::llround(period * hop / 2));
    }
  }
  if (halfDue >= 0 && halfDue <= position) {
    const int64_t at = halfDue;
    halfDue = -1;
    if (locked) Tell(TBeatEvent::TKind::HalfBeat, at);
  }
}

TBeatTracker::TBeatTracker(int sampleRate, TSink sink, void* user)
    : impl_(std::make_unique<Impl>(std::clamp(sampleRate, 8000, 192000), sink, user)) {}
TBeatTracker::~TBeatTracker() = default;

void TBeatTracker::Feed(const int16_t* samples, size_t count) { impl_->Feed(samples, count); }
void TBeatTracker::Feed(const float* samples, size_t count) { impl_->Feed(samples, count); }

double TBeatTracker::Bpm() const {
  if (impl_->hasGrid) return impl_->grid.Bpm;
  return impl_->locked && impl_->period > 0 ? 60 * impl_->frameRate / impl_->period : 0;
}
double TBeatTracker::Confidence() const { return impl_->hasGrid ? 1.0 : impl_->confidence; }
double TBeatTracker::Phase() const {
  const double bpm = Bpm();
  if (bpm <= 0 || impl_->lastBeatSample < 0) return 0;
  const double beat = 60.0 * impl_->rate / bpm;
  const double x = (impl_->position - impl_->lastBeatSample) / beat;
  return std::clamp(x - std::floor(x), 0.0, 1.0);
}
bool TBeatTracker::Locked() const { return impl_->locked; }
uint64_t TBeatTracker::Beats() const { return impl_->beats; }
int64_t TBeatTracker::Position() const { return impl_->position; }
int TBeatTracker::SampleRate() const { return impl_->rate; }
bool TBeatTracker::HasGrid() const { return impl_->hasGrid; }

void TBeatTracker::SetGrid(const TStreamGrid& grid) {
  if (!(grid.Bpm > 0) || !std::isfinite(grid.Bpm) || !std::isfinite(grid.Origin)) {
    ClearGrid();
    return;
  }
  Impl& m = *impl_;
  const bool wasGrid = m.hasGrid;
  m.grid = grid;
  m.grid.Bpm = std::clamp(grid.Bpm, 20.0, 400.0);
  m.hasGrid = true;
  // The grid's first beat still to come; a grid moved by a little (a new
  // tap, the session's tempo nudged) does not tell a beat twice.
  const double now = double(m.position) / m.rate;
  m.gridNext = static_cast<int64_t>(std::ceil((now - m.grid.Origin) * m.grid.Bpm / 60.0));
  if (wasGrid && m.lastBeatSample >= 0) {
    const double minGap = 0.5 * 60.0 / m.grid.Bpm;
    while ((m.grid.Origin + m.gridNext * 60.0 / m.grid.Bpm) * m.rate <
           m.lastBeatSample + minGap * m.rate)
      ++m.gridNext;
  }
  m.gridHalfToldFor = false;
  m.gridFrom = m.position;
  m.beatDue = m.halfDue = -1;
}

void TBeatTracker::ClearGrid() {
  Impl& m = *impl_;
  if (!m.hasGrid) return;
  m.hasGrid = false;
  m.beatDue = m.halfDue = -1;
  m.predictAt = -1;  // the heard beat takes over at once
}

void TBeatTracker::Reset() {
  impl_->ResetHeard();
  impl_->silentFrames = 0;
}
