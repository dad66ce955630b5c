#pragma once
// TQVBASS_ChannelPlay: starts playback of the stream a stream element holds.
//
// Threads: the caller's thread, which must be the thread that creates and
// frees the bound stream (the GUI thread in this program): the handle is
// read without a lock.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVBASS_ChannelPlay : public TElement {
 public:
  // The stream-handle field of a TQVBASS_StreamCreateFile
  // (StreamHandleField()), bound by the scheme once both exist; read at
  // every Play, so a stream created later plays under its new handle.
  const uint32_t* Channel = nullptr;
  // 1: play on from the current position; 0: restart from the beginning.
  uint8_t KeepPosition = 0;
  TLink OnPlay;

  // Plays the bound stream (handle 0, or no binding: nothing plays) and
  // fires OnPlay whatever came of it.
  void Play(TData& v);
};
