#pragma once
// The text padding of the tag display: a text t becomes "  " + t + "  ",
// is kept, and is sent on. The title and the artist each have one instance;
// the two scheme classes are the same scheme under two names.
//
// Container points: input 0 takes a text; input 1 takes a value to keep as
// it is (a text shown without padding, or the empty value: no text);
// output 0 sends the kept text; data output 0 answers the last kept text
// (empty before the first). An empty text on input 0 produces nothing.

#include "engine/container.h"

class TQVInsert;
class TQVMemory;

class TTextPaddingScheme : public TClassMultiBase {
 public:
  TTextPaddingScheme(TQVMultiElementEx* container, QWidget* parentControl,
                     TSchemeBase* parentScheme);

  TQVInsert* PadLeft;
  TQVInsert* PadRight;
  TQVMemory* PaddedText;
  TSchemeBase* ParentScheme;
};

// Held by the tag display's TitlePad.
class TClassMultiElementEx_206ACB0 : public TTextPaddingScheme {
 public:
  using TTextPaddingScheme::TTextPaddingScheme;
};

// Held by the tag display's ArtistPad.
class TClassMultiElementEx_206AD60 : public TTextPaddingScheme {
 public:
  using TTextPaddingScheme::TTextPaddingScheme;
};
