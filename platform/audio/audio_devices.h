#pragma once
// The audio devices SDL sees, by the names the audio engine opens them by
// (AudioEngine::SetDefaultDeviceNames).
//
// Contract
// - Any thread, but not while the audio engine opens or closes a device on
//   another one: SDL's device lists are not guarded. The program asks before
//   its scheme starts the engine.
// - The PulseAudio (and PipeWire-Pulse) monitors, which hear what the
//   output plays, are listed only when the hint SDL_AUDIO_INCLUDE_MONITORS
//   was "1" when SDL's audio came up: IncludeAudioMonitors sets it, and must
//   come before the first use of the audio engine to reach it.
// - Failure: no audio driver at all gives empty lists, and `error` (when
//   asked for) says why.

#include <string>
#include <vector>

struct TAudioDeviceList {
  std::vector<std::string> Capture;
  std::vector<std::string> Output;
};

void IncludeAudioMonitors();
TAudioDeviceList ListAudioDevices(std::string* error = nullptr);

// One line per device, captures first:
//   capture  --capture-device 'NAME'
//   output   --output-device 'NAME'
// with NAME quoted for a POSIX shell.
std::string FormatAudioDeviceList(const TAudioDeviceList& devices);
