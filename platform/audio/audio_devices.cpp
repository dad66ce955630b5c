/*
 * Lists SDL's capture and output device names inside a brief audio subsystem session, then formats
 * them as option lines ready to paste into a shell.
 */
#include "platform/audio/audio_devices.h"

#include <SDL.h>

namespace {
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: a'b becomes 'a'\''b'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}
}  // namespace

void IncludeAudioMonitors() { SDL_SetHint("SDL_AUDIO_INCLUDE_MONITORS", "1"); }

TAudioDeviceList ListAudioDevices(std::string* error) {
  TAudioDeviceList list;
  // The same as the engine asks: SIGINT and SIGTERM stay the program's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return list;
  }
  for (int capture = 1; capture >= 0; --capture) {
    auto& names = capture ? list.Capture : list.Output;
    const int count = SDL_GetNumAudioDevices(capture);
    // Devices without a name are skipped, so a list position can differ from SDL's index.
    for (int i = 0; i < count; ++i)
      if (const char* name = SDL_GetAudioDeviceName(i, capture)) names.emplace_back(name);
  }
  // SDL counts subsystem inits, so this undoes only the one above.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return list;
}

std::string FormatAudioDeviceList(const TAudioDeviceList& devices) {
  std::string text;
  for (const std::string& name : devices.Capture)
    text += "capture  --capture-device " + ShellQuoted(name) + "\n";
  for (const std::string& name : devices.Output)
    text += "output   --output-device " + ShellQuoted(name) + "\n";
  return text;
}
