// Metrics and payload of a glyph.
#include "Fonts/Glyph.h"

#include "Core/VelkoraAssert.h"

namespace VelkoraKrale
{
  // Builds a glyph either from bare metrics, without payload, or from another glyph's metrics with
  // a payload of its own, which lets a character change its payload type while its metrics stay
  // the same.
  Glyph::Glyph(unsigned int width, unsigned int height, int offsetLeft, int offsetTop, int advanceX,
               unsigned int lineHeight)
      : width_(width), height_(height), offsetLeft_(offsetLeft), offsetTop_(offsetTop),
        advanceX_(advanceX), lineHeight_(lineHeight)
  {
  }

  Glyph::Glyph(const Glyph& metrics, Velkora::IDynamicObject* payload)
      : width_(metrics.width_), height_(metrics.height_), offsetLeft_(metrics.offsetLeft_),
        offsetTop_(metrics.offsetTop_), advanceX_(metrics.advanceX_),
        lineHeight_(metrics.lineHeight_), payload_(payload)
  {
  }

  const Velkora::IDynamicObject& Glyph::GetPayload() const
  {
    // The reference returned below lasts only until SetPayload() is called or the glyph is
    // destroyed.
    VELKORA_THROW_IF("Glyph", !HasPayload(), Velkora::ErrorCode_BadSequenceOfCalls);
    return *payload_;
  }
} // namespace VelkoraKrale
