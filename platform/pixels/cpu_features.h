#pragma once
// What this processor runs beyond plain x86-64, asked once, for the
// run-time choice between a plain loop and a vector one. Off x86-64 every
// answer is false.

#include <cstdlib>
#include <cstring>

// FLICKERBOX_NO_AVX512 set (to anything but "" or "0") keeps every AVX-512
// path off, the libraries' included where they can be told: a processor
// that has it measures, and tests, the path most processors take.
inline bool Avx512SwitchedOff() {
  static const bool off = [] {
    const char* value = std::getenv("FLICKERBOX_NO_AVX512");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return off;
}

inline bool CpuHasSsse3() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  return has;
#else
  return false;
#endif
}

inline bool CpuHasAvx2() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

// AVX-512 foundation and byte/word instructions, whether or not they are
// switched off.
inline bool CpuOffersAvx512Bw() {
#if defined(__x86_64__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
  }();
  return has;
#else
  return false;
#endif
}

// The same for the choice of a path: 16 pixels of 32 bits a step, unless
// switched off.
inline bool CpuHasAvx512Bw() { return CpuOffersAvx512Bw() && !Avx512SwitchedOff(); }
