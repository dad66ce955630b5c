#pragma once
// Pieces the benchmarks share.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/data.h"
#include "engine/stream.h"

// True when the recorded block in `v` holds a loud sample (16-bit little
// endian, beyond +-5000): the bursts the benchmarks feed the microphone are
// one block long, so that block also holds a burst's last sample. The block
// is left at position 0 for the receivers after.
inline bool HoldsLoudSample(TData& v) {
  TStream* block = StreamOf(v);
  if (!block) return false;
  uint8_t bytes[4096];
  const int64_t size = block->Read(bytes, std::min<int64_t>(block->Size(), sizeof bytes));
  block->Seek(0);
  for (int64_t i = 0; i + 1 < size; i += 2) {
    const int16_t s = int16_t(bytes[i] | bytes[i + 1] << 8);
    if (s > 5000 || s < -5000) return true;
  }
  return false;
}

// The resident size now and its peak so far (VmRSS and VmHWM), in MB.
struct TResidentMb {
  double Now = 0;
  double Peak = 0;
};
inline TResidentMb ResidentMb() {
  TResidentMb r;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return r;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    long kb = 0;
    if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) r.Now = double(kb) / 1024.0;
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) r.Peak = double(kb) / 1024.0;
  }
  std::fclose(f);
  return r;
}

// The CPU time of the calling thread, in ms.
inline double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The p-quantile (0 to 1) of the samples, the nearest one; 0 for none.
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// A folder of the benchmark's own, /tmp/fbNAMEbench.XXXXXX, made at the
// first call (/tmp when none can be made); one a process.
inline const std::string& MadeBenchDir(const char* name) {
  static const std::string dir = [name] {
    std::string pattern = std::string("/tmp/fb") + name + "bench.XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
  }();
  return dir;
}
