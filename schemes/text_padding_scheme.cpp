#include "schemes/text_padding_scheme.h"

#include "elements/logic/insert.h"
#include "elements/logic/memory.h"

TTextPaddingScheme::TTextPaddingScheme(TQVMultiElementEx* container, QWidget*,
                                       TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(text_padding::kPoints);

  PadLeft = Add<TQVInsert>();
  PadLeft->Text = "";
  PadLeft->Insertion = "  ";
  PadLeft->Position = 0;
  PadLeft->Direction = 0;

  PadRight = Add<TQVInsert>();
  PadRight->Text = "";
  PadRight->Insertion = "  ";
  PadRight->Position = 0;
  PadRight->Direction = 1;

  PaddedText = Add<TQVMemory>();

  // --- Links
  Connect<&TQVInsert::Insert>(Edge->Inputs[text_padding::kText], PadLeft);
  Connect<&TQVInsert::Insert>(PadLeft->OnResult, PadRight);
  Connect<&TQVMemory::Write>(PadRight->OnResult, PaddedText);
  Connect<&TQVMemory::Write>(Edge->Inputs[text_padding::kKeep], PaddedText);
  Connect<&TQVEditMultiEx::Output>(PaddedText->OnData, Edge, text_padding::kKept);
  Connect<&TQVMemory::Value>(Edge->DataOutputs[text_padding::kLastKept], PaddedText);
  AttachEdge(container);
}
