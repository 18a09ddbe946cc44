// A task that a worker pool runs one slice at a time, in turn with the other tasks.
#pragma once

#include "Core/IDynamicObject.h"

namespace Velkora
{
  class IRunnableBySteps : public IDynamicObject
  {
  public:
    // Does one slice of the work; true asks to be run again.
    virtual bool Step() = 0;
  };
} // namespace Velkora
