/*
 * Saves the incoming value before the operand reads, which may consume it, then forwards that
 * copy.
 */
#include "elements/logic/if_else.h"

#include "elements/logic/comparison.h"

void TQVIf_else::Compare(TData& v) {
  const TData asItCame = v;
  TData op1;
  TData op2;
  ReadData(v, Op1Pin, &Op1, op1);
  ReadData(v, Op2Pin, &Op2, op2);
  ForwardValue(v, CompareValues(op1, op2, Type) ? OnTrue : OnFalse, asItCame);
}
