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

// The container's points by name, as the comment above numbers them; the
// counts size the container and its edge.
namespace text_padding {
enum Input : uint16_t { kText, kKeep, kInputCount };
enum Output : uint16_t { kKept, kOutputCount };
enum Pin : uint16_t { kPinCount };
enum DataOutput : uint16_t { kLastKept, kDataOutputCount };
inline constexpr TPointCounts kPoints{"text padding", kInputCount, kOutputCount, kPinCount,
                                      kDataOutputCount};
}  // namespace text_padding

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
