// An image that owns its pixels.
#include "Images/Image.h"

#include "Images/ImageProcessing.h"

namespace Velkora
{
  // Allocates the pixels through its own ImageBuffer and points its inherited view at them, so
  // that an Image works wherever an ImageAccessor is expected.
  Image::Image(PixelFormat format, unsigned int width, unsigned int height)
      : buffer_(format, width, height)
  {
    buffer_.GetWritableAccessor(*this);
  }

  std::unique_ptr<Image> Image::Clone(const ImageAccessor& source)
  {
    std::unique_ptr<Image> target(
        new Image(source.GetFormat(), source.GetWidth(), source.GetHeight()));
    CopyImage(*target, source);
    return target;
  }
} // namespace Velkora
