#include "elements/logic/case.h"

#include "elements/logic/comparison.h"

void TQVCase::Check(TData& v) {
  const TData asItCame = v;
  TData operand;
  TakeIncoming(v, operand);
  if (CompareValues(operand, Value, ctEqual)) FireCopy(OnMatch, Result);
  else FireCopy(OnElse, asItCame);
}
