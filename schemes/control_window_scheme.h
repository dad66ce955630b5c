#pragma once
// The root scheme: the control window with every setting, and the
// containers that hold every other scheme of the program.

#include <memory>

#include "engine/container.h"

class TQVMainForm;

class TClassMainForm_1FF8B90 : public TSchemeBase {
 public:
  TClassMainForm_1FF8B90();

  TQVMainForm* ControlForm;
};

std::unique_ptr<TSchemeBase> BuildControlWindowScheme();
