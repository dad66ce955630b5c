#include "schemes/text_padding_scheme.h"

#include "elements/logic/insert.h"
#include "elements/logic/memory.h"

TTextPaddingScheme::TTextPaddingScheme(TQVMultiElementEx* container, QWidget*,
                                       TSchemeBase* parentScheme)
    : ParentScheme(parentScheme) {
  // --- Elements
  AddEdge(2, 1);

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
  Connect<&TQVInsert::Insert>(Edge->Inputs[0], PadLeft);
  Connect<&TQVInsert::Insert>(PadLeft->OnResult, PadRight);
  Connect<&TQVMemory::Write>(PadRight->OnResult, PaddedText);
  Connect<&TQVMemory::Write>(Edge->Inputs[1], PaddedText);
  Connect<&TQVEditMultiEx::Output>(PaddedText->OnData, Edge, 0);
  Connect<&TQVMemory::Value>(Edge->DataOutputs[0], PaddedText);
  AttachEdge(container);
}
