#include "platform/midi/midi_input.h"

#include <RtMidi.h>
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>

#include <utility>

namespace {
constexpr const char* kClientName = "Flickerbox";
constexpr const char* kPortName = "Flickerbox";

RtMidi::Api ApiOf(TMidiApi api) {
  switch (api) {
    case TMidiApi::Alsa: return RtMidi::LINUX_ALSA;
    case TMidiApi::Jack: return RtMidi::UNIX_JACK;
    case TMidiApi::Default: break;
  }
  // The sequencer's device is there on every desktop with ALSA (PipeWire
  // bridges it); without it RtMidi's ALSA client cannot even be made.
  return access("/dev/snd/seq", R_OK | W_OK) == 0 ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

const char* ShownApi(RtMidi::Api api) { return api == RtMidi::LINUX_ALSA ? "ALSA" : "JACK"; }

// RtMidi reports warnings (a JACK server that is not running) through this
// callback instead of stderr; the last one explains a failure that follows.
void KeepError(RtMidiError::Type, const std::string& text, void* data) {
  *static_cast<std::string*>(data) = text;
}

// libjack speaks on stderr by itself, several lines for a server that is
// not there; while the port is made its words are kept for the one line
// that says why, and afterwards they are passed on as the program's own.
std::string* jackWords = nullptr;
void JackSays(const char* text) {
  if (jackWords) *jackWords = text;
  else std::fprintf(stderr, "flickerbox: JACK: %s\n", text);
}
void JackInforms(const char*) {}

// What stops a port before RtMidi is asked (it would print its own
// warnings on stderr): "" or why.
std::string Missing(RtMidi::Api api) {
  if (api == RtMidi::LINUX_ALSA) {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
      return "no ALSA sequencer here (/dev/snd/seq cannot be opened)";
    return "";
  }
  std::string words;
  jackWords = &words;
  jack_set_error_function(&JackSays);
  jack_set_info_function(&JackInforms);
  jack_client_t* probe = jack_client_open("Flickerbox probe", JackNoStartServer, nullptr);
  if (probe) jack_client_close(probe);
  jackWords = nullptr;
  return probe ? "" : "no JACK server is running";
}

std::string Why(RtMidi::Api api, const std::string& text) {
  std::string why = std::string("cannot open a MIDI port on ") + ShownApi(api);
  if (api == RtMidi::UNIX_JACK) why += " (is a JACK server running?)";
  else why += " (is /dev/snd/seq there?)";
  return text.empty() ? why : why + ": " + text;
}
}  // namespace

bool ParseMidiMessage(const unsigned char* bytes, size_t size, TMidiMessage* message) {
  if (size < 3) return false;
  const int status = bytes[0] & 0xF0;
  if ((bytes[1] | bytes[2]) & 0x80) return false;
  message->Channel = (bytes[0] & 0x0F) + 1;
  message->Number = bytes[1];
  message->Value = bytes[2];
  switch (status) {
    case 0xB0: message->Kind = TMidiMessage::TKind::Control; return true;
    case 0x90:
      message->Kind = bytes[2] > 0 ? TMidiMessage::TKind::NoteOn : TMidiMessage::TKind::NoteOff;
      return true;
    case 0x80: message->Kind = TMidiMessage::TKind::NoteOff; return true;
    default: return false;
  }
}

struct TMidiInput::TState {
  std::unique_ptr<RtMidiIn> In;
  RtMidi::Api Api = RtMidi::UNSPECIFIED;
  TReceiver Receiver;
  std::string LastError;

  static void Received(double, std::vector<unsigned char>* bytes, void* data) {
    auto* state = static_cast<TState*>(data);
    TMidiMessage message;
    if (bytes && ParseMidiMessage(bytes->data(), bytes->size(), &message)) state->Receiver(message);
  }
};

TMidiInput::TMidiInput() = default;
TMidiInput::~TMidiInput() { Close(); }

bool TMidiInput::Open(TMidiApi api, const std::string& connectTo, TReceiver receiver,
                      std::string* error) {
  Close();
  auto state = std::make_unique<TState>();
  state->Api = ApiOf(api);
  state->Receiver = std::move(receiver);
  if (std::string missing = Missing(state->Api); !missing.empty()) {
    *error = "cannot open a MIDI port: " + missing;
    return false;
  }
  try {
    state->In = std::make_unique<RtMidiIn>(state->Api, kClientName);
    state->In->setErrorCallback(&KeepError, &state->LastError);
    if (connectTo.empty()) {
      state->In->openVirtualPort(kPortName);
    } else {
      std::vector<std::string> names;
      const unsigned count = state->In->getPortCount();
      for (unsigned i = 0; i < count; ++i) names.push_back(state->In->getPortName(i));
      size_t chosen = names.size();
      for (size_t i = 0; i < names.size() && chosen == names.size(); ++i)
        if (names[i] == connectTo) chosen = i;
      for (size_t i = 0; i < names.size() && chosen == names.size(); ++i)
        if (names[i].find(connectTo) != std::string::npos) chosen = i;
      if (chosen == names.size()) {
        std::string known;
        for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
        *error = "no MIDI port named '" + connectTo + "' on " + ShownApi(state->Api) +
                 (known.empty() ? " (it has none)" : " (it has: " + known + ")");
        return false;
      }
      state->In->openPort(static_cast<unsigned>(chosen), kPortName);
    }
    // With an error callback set RtMidi reports its failures there instead
    // of throwing (and a virtual port never counts as open).
    if (!state->LastError.empty()) {
      *error = Why(state->Api, state->LastError);
      return false;
    }
    state->In->setCallback(&TState::Received, state.get());
  } catch (const RtMidiError& e) {
    *error = Why(state->Api, e.getMessage());
    return false;
  }
  state_ = std::move(state);
  return true;
}

void TMidiInput::Close() {
  if (!state_) return;
  try {
    state_->In->cancelCallback();
    state_->In->closePort();
  } catch (const RtMidiError&) {
    // Closing is best effort; the client goes with the object below.
  }
  // The client first: closing it waits for a JACK process cycle that may
  // still be inside the receiver, which must outlive it.
  state_->In.reset();
  state_.reset();
}

bool TMidiInput::IsOpen() const { return state_ != nullptr; }

std::string TMidiInput::ApiName() const { return state_ ? ShownApi(state_->Api) : ""; }
