#pragma once
// The error codes of the audio engine (audio_engine.h). Elements pass them
// on unchanged through their OnError outputs, so the numbers are part of
// what a scheme sees: never renumber one.

#include <cstdint>

enum class AudioError : int32_t {
  Ok = 0,
  // An allocation failed, or every stream slot is taken.
  Memory = 1,
  // The file does not exist, cannot be read, or is not a regular file.
  FileOpen = 2,
  // No such device, or the system refused to open it.
  Device = 3,
  // Init or RecordInit on an engine that already has that device open.
  AlreadyInitialised = 4,
  // A stream or a recording asked for before Init / RecordInit succeeded.
  NotInitialised = 5,
  // Not one of the audio formats the engine opens, or damaged beyond the
  // first playable frame; also a sample rate or channel count it refuses.
  Format = 6,
  // A container of an accepted format that holds no audio.
  NoAudio = 7,
  // A handle that is 0, stale, or of another kind.
  Handle = 8,
  // Anything else the libraries below reported.
  Unknown = -1,
};

constexpr int32_t AudioErrorCode(AudioError e) { return static_cast<int32_t>(e); }
