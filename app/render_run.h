#pragma once
// Rendering a track into a video file: the root scheme offscreen, on the
// render clock (render_clock.h) instead of the wall clock, as fast as the
// machine allows.
//
// The track's own sound stands in for the microphone: its samples, mixed to
// the recording's format (mono, 44.1 kHz), are handed to the recording
// block by block as the clock reaches each block's end, so the burst
// detector, the burst counter and, when frames follow the sound, the frames
// follow the music. The track is announced as a track the user loaded, so
// its tags slide in as the running program shows them; the stored track
// does not start. Every 1/fps seconds of the clock the output window, with
// the tag labels over it, becomes a frame of the file, with the track's
// music of that time beside it.
//
// The file is written under a temporary name beside the target and renamed
// over it once complete: a render stopped by a signal, or one that fails,
// leaves no file and says why (the hard end removes the temporary file
// too).
//
// Same track, background, preset, size, rate and seed: the same frames.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/container.h"
#include "platform/audio/audio_decoder.h"
#include "platform/recorder/show_recorder.h"

struct TProgramOptions;

struct TRenderJob {
  std::string Track;
  std::string Out;
  // Beside Out; created by PrepareRender, renamed over Out when done.
  std::string Temp;
  // Holds Temp's lock while the render lives (platform/process/live_files.h).
  int TempLock = -1;
  int Width = 1920;
  int Height = 1080;
  int Fps = 30;
  uint32_t Seed = 0;
  // Bytes of a JPEG picture; empty = no picture of the user's.
  std::string PictureBytes;
  // "" = no clip of the user's.
  std::string Clip;
  // The track's rate for the file's music and for the recording.
  int Rate = 44100;
  std::unique_ptr<AudioFileDecoder> Decoder;
  std::shared_ptr<TShowRecorder> Recorder;
  int HardEndStep = 0;
};

// Checks every input and makes the temporary file; 0, or 2 with one line
// on stderr and nothing left behind. Then the process is offscreen and
// silent, and the render clock runs.
int PrepareRender(const TProgramOptions& options, TRenderJob& job);

// GUI thread, after the root scheme started. Answers the exit code: 0 (the
// file is in place), 1 (it could not be made; one line says why) or
// 128 + the signal that stopped it.
int RunRender(TSchemeBase& root, TRenderJob& job);

// After the program has ended (or when it could not start): back to the
// wall clock, and the temporary file removed if it is still there.
void EndRender(TRenderJob& job);
