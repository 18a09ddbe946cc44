// The main position of a pointer event.
#include "PointerInput.h"

#include "VelkoraAssert.h"

namespace VelkoraKrale
{
  const ScenePoint& PointerInput::GetMainPosition() const
  {
    VELKORA_THROW_IF("PointerInput", positions_.empty(), Velkora::ErrorCode_BadSequenceOfCalls);
    return positions_[0];
  }
} // namespace VelkoraKrale
