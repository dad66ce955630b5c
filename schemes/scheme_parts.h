#pragma once
// Small makers for the elements that several schemes create with the same
// few properties, so each scheme's constructor stays one line per element.

#include <cstdint>

#include "elements/logic/get_index_data.h"
#include "elements/logic/hub.h"
#include "elements/logic/index_to_chanel.h"
#include "engine/container.h"

// A hub with `out` outputs; `in` input points, when the scheme names them.
inline TQVHub* AddHub(TSchemeBase* s, uint8_t in, uint8_t out) {
  TQVHub* hub = s->Add<TQVHub>();
  hub->InCount = in;
  hub->SetOutCount(out);
  return hub;
}
inline TQVHub* AddHub(TSchemeBase* s, uint8_t out) { return AddHub(s, 0, out); }

// A two-way gate: the index picks which of two outputs the value takes.
inline TQVIndexToChanel* AddGate(TSchemeBase* s) {
  TQVIndexToChanel* gate = s->Add<TQVIndexToChanel>();
  gate->SetCount(2);
  return gate;
}

// A choice between two data pins.
inline TQVGetIndexData* AddSelector(TSchemeBase* s) {
  TQVGetIndexData* selector = s->Add<TQVGetIndexData>();
  selector->SetCount(2);
  return selector;
}
