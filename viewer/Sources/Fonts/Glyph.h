// The metrics of one rendered character, in pixels, and what goes with it (its bitmap, or its
// place in a texture).
#pragma once

#include "Core/IDynamicObject.h"

#include <memory>

namespace VelkoraKrale
{
  class Glyph
  {
  private:
    unsigned int width_;
    unsigned int height_;
    int offsetLeft_; // From the pen to the bitmap's left edge
    int offsetTop_;  // From the pen to the bitmap's top edge: negative above the baseline
    int advanceX_;
    unsigned int lineHeight_;
    std::unique_ptr<Velkora::IDynamicObject> payload_;

  public:
    Glyph(unsigned int width, unsigned int height, int offsetLeft, int offsetTop, int advanceX,
          unsigned int lineHeight);

    // The metrics of `metrics` with another payload (owned; may be null).
    Glyph(const Glyph& metrics, Velkora::IDynamicObject* payload);

    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;

    unsigned int GetWidth() const { return width_; }

    unsigned int GetHeight() const { return height_; }

    int GetOffsetLeft() const { return offsetLeft_; }

    int GetOffsetTop() const { return offsetTop_; }

    int GetAdvanceX() const { return advanceX_; }

    unsigned int GetLineHeight() const { return lineHeight_; }

    // Takes ownership; null clears.
    void SetPayload(Velkora::IDynamicObject* payload) { payload_.reset(payload); }

    bool HasPayload() const { return payload_.get() != nullptr; }

    // ErrorCode_BadSequenceOfCalls without payload.
    const Velkora::IDynamicObject& GetPayload() const;
  };
} // namespace VelkoraKrale
