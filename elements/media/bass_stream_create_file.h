#pragma once
// TQVBASS_StreamCreateFile: a stream of the audio engine made from a file,
// replaced by each Create and ended by Free, with an end-of-playback output.
//
// Threads
// - Create, Free and StopThreads on the GUI thread (the stream handle is
//   read by play elements there without a lock).
// - OnEnd: the engine reports the end on the stream's decoder thread; the
//   element hands it to the GUI thread and fires OnEnd there, so receivers
//   need no locks. It is dropped when there is no application or its event
//   loop has ended.

#include <cstdint>
#include <string>

#include "engine/element.h"
#include "engine/link.h"

class TQVBASS_StreamCreateFile : public TElement {
 public:
  // Frees the stream (the end output can no longer fire).
  ~TQVBASS_StreamCreateFile() override;

  std::string FileName;
  // Kept for the schemes; the engine takes no stream flags.
  int32_t Flags = 0;
  // The channel name the scheme binds play elements by; no run-time effect.
  std::string Name;

  TLink FileNamePin;
  TLink OnCreate;
  TLink OnEnd;
  // The engine's error code (audio_errors.h).
  TLink OnError;

  // Reads FileName (pin, else the property, else the incoming value); frees
  // the current stream with its end sync; makes a new stopped stream and
  // fires OnCreate, or fires OnError with the code and keeps no stream.
  void Create(TData& v);
  // Frees the current stream (with handle 0 the engine refuses, harmlessly)
  // and keeps none. Fires nothing.
  void Free(TData& v);
  // Frees the stream, so its decoder thread is gone.
  void StopThreads() override;

  // The field play elements read the handle through; 0 = no stream.
  const uint32_t* StreamHandleField() const { return &stream_; }
  uint32_t StreamHandle() const { return stream_; }

 private:
  static void EndReached(uint32_t sync, uint32_t stream, void* user);

  uint32_t stream_ = 0;
  uint32_t sync_ = 0;
};
