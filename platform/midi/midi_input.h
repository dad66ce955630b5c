#pragma once
// A MIDI input port named "Flickerbox" (RtMidi), on ALSA's sequencer or on
// JACK, and what arrives on it as plain control changes and notes.
//
// Contract
// - Open, Close and the destructor: one thread (the GUI thread in the
//   program). Close waits for nothing: RtMidi stops its own thread before
//   closePort returns, so after Close (or the destructor) the receiver is
//   never called again.
// - The receiver runs on RtMidi's own thread (ALSA's reader, or JACK's
//   process thread): it must not touch widgets or block; it hands what it
//   gets to the GUI thread (platform/process/gui_thread.h).
// - System messages, clock and active sensing are dropped by RtMidi; other
//   channel messages (pitch bend, aftertouch, program change) are dropped
//   here.
// - No exception leaves this file: RtMidi's are turned into a false answer
//   with one line saying why.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

enum class TMidiApi {
  Default,  // ALSA's sequencer where /dev/snd/seq is there, else JACK
  Alsa,
  Jack,
};

struct TMidiMessage {
  enum class TKind { Control, NoteOn, NoteOff };
  TKind Kind = TKind::Control;
  int Channel = 1;  // 1 to 16, as people count them
  int Number = 0;   // the controller or the note, 0 to 127
  int Value = 0;    // the controller's value or the velocity, 0 to 127
};

// A control change, a note on or a note off (a note on of velocity 0 is a
// note off, as running-status senders write it); false for anything else
// or a message cut short.
bool ParseMidiMessage(const unsigned char* bytes, size_t size, TMidiMessage* message);

class TMidiInput {
 public:
  using TReceiver = std::function<void(const TMidiMessage&)>;

  TMidiInput();
  ~TMidiInput();
  TMidiInput(const TMidiInput&) = delete;
  TMidiInput& operator=(const TMidiInput&) = delete;

  // Opens the port "Flickerbox" of a client "Flickerbox" on `api`. With
  // `connectTo` empty the port waits to be connected (aconnect,
  // jack_connect, a patchbay); else it is connected at once to the output
  // port of that name (exactly, else the first whose name contains it).
  // False with one line saying why (no sequencer, no JACK server, no such
  // port: the ports there are named).
  bool Open(TMidiApi api, const std::string& connectTo, TReceiver receiver, std::string* error);
  void Close();

  bool IsOpen() const;
  // "ALSA" or "JACK" once open.
  std::string ApiName() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
