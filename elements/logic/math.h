#pragma once
// TQVMath: one arithmetic operation on two real operands.

#include <cstdint>

#include "engine/element.h"
#include "engine/link.h"

class TQVMath : public TElement {
 public:
  enum : uint8_t { opAdd = 0, opSubtract = 1, opMultiply = 2, opDivide = 3 };

  // Value of the result after Clear and after a division by zero; set it
  // with SetDefault.
  double Default = 0.0;
  uint8_t OpType = opAdd;
  // Defaults of the pins of the same name. 0 means "no default": the
  // operand then comes from the incoming value.
  double Op1 = 0.0;
  double Op2 = 0.0;
  // 0: results leave as integers (rounded half to even); 1: as reals.
  uint8_t ResultType = 0;
  TLink OnResult;
  // Fired with the empty value on a division by zero.
  TLink OnError;
  TLink Op1Pin;
  TLink Op2Pin;

  // Stores the value as Default and as the result and clears the error.
  void SetDefault(double value);

  // Reads Op1 and then Op2 (pin, else a non-zero property, else the incoming
  // value, which the first such read consumes), computes in extended
  // precision, keeps the result as a double and fires OnResult. A division
  // by zero sets the error, resets the result to Default and fires OnError
  // instead.
  void Do(TData& v);
  // result := Default, error cleared. Nothing is sent.
  void Clear(TData& v);
  // Data output: the empty value while the error is set, else the result as
  // ResultType says.
  void Result(TData& v);

  bool HasError() const { return error_; }

 private:
  bool error_ = false;
  double result_ = 0.0;
};
