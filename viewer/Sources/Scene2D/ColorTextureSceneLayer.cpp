// A colour texture layer holds its own copy of the image.
#include "Scene2D/ColorTextureSceneLayer.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  // The format is checked before cloning, so a refused image costs no copy of its pixels.
  ColorTextureSceneLayer::ColorTextureSceneLayer(const Velkora::ImageAccessor& texture)
  {
    const Velkora::PixelFormat format = texture.GetFormat();
    if (format != Velkora::PixelFormat_RGB24 && format != Velkora::PixelFormat_RGBA32 &&
        format != Velkora::PixelFormat_Grayscale8)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }
    SetTexture(Velkora::Image::Clone(texture));
  }

  ISceneLayer* ColorTextureSceneLayer::Clone() const
  {
    // The constructor copies the pixels again, so the clone shares none with this layer. The
    // unique pointer frees it if CopyParameters() throws.
    std::unique_ptr<ColorTextureSceneLayer> clone(new ColorTextureSceneLayer(GetTexture()));
    clone->CopyParameters(*this);
    return clone.release();
  }
} // namespace VelkoraKrale
