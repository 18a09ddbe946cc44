// An image that owns its pixels: an ImageAccessor over its own ImageBuffer.
#pragma once

#include "Images/ImageBuffer.h"

#include <memory>

namespace Velkora
{
  class Image : public ImageAccessor
  {
  private:
    ImageBuffer buffer_;

  public:
    // Allocates at once, with the minimal pitch (width x bytes per pixel), pixels
    // uninitialised; a null buffer for 0 pixels. ErrorCode_NotEnoughMemory as ImageBuffer.
    Image(PixelFormat format, unsigned int width, unsigned int height);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A new image of the same format and size holding a copy of the pixels.
    static std::unique_ptr<Image> Clone(const ImageAccessor& source);
  };
} // namespace Velkora
