// An owned image as a payload: the coverage bitmap of a glyph.
#pragma once

#include "Core/IDynamicObject.h"
#include "Images/Image.h"

#include <memory>

namespace VelkoraKrale
{
  class DynamicBitmap : public Velkora::IDynamicObject
  {
  private:
    std::unique_ptr<Velkora::Image> bitmap_;

  public:
    // A copy of `bitmap`.
    explicit DynamicBitmap(const Velkora::ImageAccessor& bitmap)
        : bitmap_(Velkora::Image::Clone(bitmap))
    {
    }

    const Velkora::ImageAccessor& GetBitmap() const { return *bitmap_; }
  };
} // namespace VelkoraKrale
