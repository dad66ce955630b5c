// The beat tracker measured on the drum-machine set (tests/support/
// drum_tracks.h): for each song the whole-file tempo that `flickerbox
// --beats` prints, the live tempo 8 s in, and the beats' F-measure against
// the true grid (hits within 70 ms, after the first 2 s); beside them aubio
// 0.4.9's command-line tools at their defaults (`aubio tempo`, `aubio
// beat`), when installed; the same for a second set of songs the tracker
// was not tuned on (drum_tracks::CheckSongs), its figures apart. Then the
// analysis's cost: CPU of one core per second of 44.1 kHz sound, fed in the
// microphone's blocks of 256 samples.
//
//   beats_bench FLICKERBOX [JSON]
//
// Prints one table; JSON (optional) gets the summary for scripts/bench.
// Not a Google Benchmark: every figure but the cost is a quality, not a time.

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/beat_tracker.h"
#include "tests/support/drum_tracks.h"

namespace {
constexpr int kRate = 44100;
using drum_tracks::TSong;
using drum_tracks::TTrack;

void Put(FILE* f, uint32_t v, int bytes) { std::fwrite(&v, static_cast<size_t>(bytes), 1, f); }

void WriteWav(const std::string& path, const std::vector<float>& samples) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  const uint32_t n = static_cast<uint32_t>(samples.size());
  std::fwrite("RIFF", 1, 4, f);
  Put(f, 36 + n * 2, 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put(f, 16, 4);
  Put(f, 1, 2);
  Put(f, 1, 2);
  Put(f, kRate, 4);
  Put(f, kRate * 2, 4);
  Put(f, 2, 2);
  Put(f, 16, 2);
  std::fwrite("data", 1, 4, f);
  Put(f, n * 2, 4);
  for (float x : samples) {
    const auto s = static_cast<int16_t>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
    std::fwrite(&s, 2, 1, f);
  }
  std::fclose(f);
}

// The lines a command prints.
std::vector<std::string> Lines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return lines;
  char line[256];
  while (std::fgets(line, sizeof line, p)) lines.emplace_back(line);
  pclose(p);
  return lines;
}

std::vector<double> Numbers(const std::vector<std::string>& lines, size_t from) {
  std::vector<double> out;
  for (size_t i = from; i < lines.size(); ++i) out.push_back(std::atof(lines[i].c_str()));
  return out;
}

void NoEvent(void*, const TBeatEvent&) {}

std::vector<int16_t> Pcm(const std::vector<float>& samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lrint(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

double LiveTempoAt(const std::vector<int16_t>& pcm, double seconds) {
  TBeatTracker tracker(kRate, &NoEvent, nullptr);
  const size_t end = std::min(pcm.size(), static_cast<size_t>(seconds * kRate));
  for (size_t at = 0; at < end; at += 256)
    tracker.Feed(pcm.data() + at, std::min<size_t>(256, end - at));
  return tracker.Bpm();
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: beats_bench FLICKERBOX [JSON]\n");
    return 2;
  }
  const std::string program = argv[1];
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/fbbeats.XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  const bool aubio = std::system("command -v aubio >/dev/null 2>&1") == 0;

  // One table of songs, and its worst figures.
  struct TFigures {
    double WorstWhole = 0, WorstLive = 0, MinF = 1, SumF = 0;
    double AubioWorst = 0, AubioMinF = 1, AubioSumF = 0;
    int AubioWithin1 = 0;
    int Songs = 0;
  };
  auto measure = [&](const std::vector<TSong>& songs) {
    TFigures m;
    std::printf("%-22s %6s | %8s %8s %6s | %8s %6s\n", "song", "true", "whole", "live 8s", "F",
                "aubio", "F");
    for (const TSong& song : songs) {
      const TTrack track = drum_tracks::MakeTrack(song, kRate);
      const std::string wav = dir + "/" + song.Name + ".wav";
      WriteWav(wav, track.Samples);
      const auto told = Lines("'" + program + "' --beats '" + wav + "'");
      const double whole = told.empty() ? 0 : std::atof(told[0].c_str() + 4);
      const double f = drum_tracks::FMeasure(track.Beats, Numbers(told, 1));
      const double live = LiveTempoAt(Pcm(track.Samples), 8.0);
      m.WorstWhole = std::max(m.WorstWhole, std::abs(whole - song.Bpm));
      m.WorstLive = std::max(m.WorstLive, std::abs(live - song.Bpm));
      m.MinF = std::min(m.MinF, f);
      m.SumF += f;
      ++m.Songs;
      double aubioBpm = 0, aubioF = 0;
      if (aubio) {
        const auto tempo = Lines("aubio tempo '" + wav + "' 2>/dev/null");
        aubioBpm = tempo.empty() ? 0 : std::atof(tempo[0].c_str());
        aubioF = drum_tracks::FMeasure(track.Beats,
                                       Numbers(Lines("aubio beat '" + wav + "' 2>/dev/null"), 0));
        m.AubioWorst = std::max(m.AubioWorst, std::abs(aubioBpm - song.Bpm));
        m.AubioWithin1 += std::abs(aubioBpm - song.Bpm) <= 1;
        m.AubioMinF = std::min(m.AubioMinF, aubioF);
        m.AubioSumF += aubioF;
      }
      std::printf("%-22s %6.1f | %8.2f %8.2f %6.3f | %8.2f %6.3f\n", song.Name.c_str(), song.Bpm,
                  whole, live, f, aubioBpm, aubioF);
      std::filesystem::remove(wav);
    }
    return m;
  };
  auto summary = [&](const char* what, const TFigures& m) {
    std::printf(
        "%s ours:  whole-file tempo worst %.2f BPM off, live 8 s worst %.2f, F min %.3f mean "
        "%.3f\n",
        what, m.WorstWhole, m.WorstLive, m.MinF, m.SumF / m.Songs);
    if (aubio)
      std::printf("%s aubio: tempo worst %.2f BPM off (%d of %d within 1), F min %.3f mean %.3f\n",
                  what, m.AubioWorst, m.AubioWithin1, m.Songs, m.AubioMinF, m.AubioSumF / m.Songs);
  };
  const TFigures set = measure(drum_tracks::MeasuredSongs());
  // The check: songs the tracker was not tuned on, its figures apart.
  std::printf("\nnot tuned on:\n");
  const TFigures check = measure(drum_tracks::CheckSongs());
  std::filesystem::remove(dir);

  // The cost: the house song fed five times, the least CPU time taken.
  const auto pcm = Pcm(drum_tracks::MakeTrack(drum_tracks::MeasuredSongs()[4], kRate).Samples);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    TBeatTracker tracker(kRate, &NoEvent, nullptr);
    const double start = ThreadSeconds();
    for (size_t at = 0; at < pcm.size(); at += 256)
      tracker.Feed(pcm.data() + at, std::min<size_t>(256, pcm.size() - at));
    best = std::min(best, ThreadSeconds() - start);
  }
  const double cost = 100 * best / (double(pcm.size()) / kRate);

  summary("set:  ", set);
  summary("check:", check);
  if (!aubio) std::printf("aubio: not installed (apt-get install aubio-tools)\n");
  std::printf("analysis cost at 44.1 kHz: %.2f %% of one core\n", cost);

  if (argc > 2) {
    if (FILE* j = std::fopen(argv[2], "w")) {
      std::fprintf(
          j,
          "{\"whole_worst\": %.4f, \"live_worst\": %.4f, \"f_min\": %.4f, \"f_mean\": %.4f, "
          "\"aubio\": %s, \"aubio_worst\": %.4f, \"aubio_f_min\": %.4f, \"aubio_f_mean\": %.4f, "
          "\"cost_percent\": %.4f, \"check_whole_worst\": %.4f, \"check_live_worst\": %.4f, "
          "\"check_f_min\": %.4f}\n",
          set.WorstWhole, set.WorstLive, set.MinF, set.SumF / set.Songs, aubio ? "true" : "false",
          set.AubioWorst, set.AubioMinF, aubio ? set.AubioSumF / set.Songs : 0.0, cost,
          check.WorstWhole, check.WorstLive, check.MinF);
      std::fclose(j);
    }
  }
  return 0;
}
