#pragma once
// The main() of the benchmarks that run the program's schemes: one memory
// pool as the program has, offscreen Qt and SDL's dummy driver unless the
// environment says otherwise, and the benchmarks inside an application.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/process/free_memory.h"

// `end` runs after the benchmarks while the application still exists (the
// program's schemes are freed there).
inline int RunProgramBenchmarks(int argc, char** argv, const std::function<void()>& end = {}) {
  AllocateFromOnePool();  // as the program does, before any thread starts
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (end) end();
  return 0;
}

// For the benchmarks that feed the program's microphone from a file (the
// burst and the beat latencies): SDL's disk driver with its output and the
// microphone's file ("mic.raw") in the benchmark's own folder `dir`, which
// is removed at the end.
// Removes a benchmark's own folder and the runtime folder Qt makes in it.
inline void RemoveBenchDir(const std::string& dir) {
  rmdir((dir + "/runtime-root").c_str());
  rmdir(dir.c_str());
}

inline int RunMicrophoneBenchmarks(int argc, char** argv, const std::string& dir) {
  // Never a sound card: SDL's disk driver, files in a folder of our own.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
  setenv("TMPDIR", dir.c_str(), 1);
  return RunProgramBenchmarks(argc, argv, [&dir] {
    std::remove((dir + "/out.raw").c_str());
    std::remove((dir + "/mic.raw").c_str());
    RemoveBenchDir(dir);
  });
}
