#pragma once
// The main() of the benchmarks that feed the program's microphone from a
// file (the burst and the beat latencies): one memory pool as the program
// has, offscreen Qt unless QT_QPA_PLATFORM says otherwise, SDL's disk
// driver with its output and the microphone's file ("mic.raw") in the
// benchmark's own folder `dir`, which is removed at the end.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process/free_memory.h"

inline int RunMicrophoneBenchmarks(int argc, char** argv, const std::string& dir) {
  AllocateFromOnePool();  // as the program does, before any thread starts
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Never a sound card: SDL's disk driver, files in a folder of our own.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir + "/out.raw").c_str(), 1);
  setenv("TMPDIR", dir.c_str(), 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove((dir + "/out.raw").c_str());
  std::remove((dir + "/mic.raw").c_str());
  rmdir(dir.c_str());
  return 0;
}
