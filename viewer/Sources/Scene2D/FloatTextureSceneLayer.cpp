// Windowing state of a floating-point texture layer.
#include "Scene2D/FloatTextureSceneLayer.h"

#include "Core/VelkoraException.h"
#include "Images/ImageProcessing.h"

namespace VelkoraKrale
{
  // Converts the image into a new Float32 one of the same size. The starting window, centre 128
  // and width 256, spans 0 to 256.
  FloatTextureSceneLayer::FloatTextureSceneLayer(const Velkora::ImageAccessor& texture)
      : windowing_(WindowingMode_Custom), customCenter_(128), customWidth_(256), inverted_(false),
        applyLog_(false), isRangeComputed_(false), minValue_(0), maxValue_(0)
  {
    std::unique_ptr<Velkora::Image> converted(
        new Velkora::Image(Velkora::PixelFormat_Float32, texture.GetWidth(), texture.GetHeight()));
    Velkora::ConvertImage(*converted, texture);
    SetTexture(std::move(converted));
  }

  // Takes over the image without converting or copying it, hence the demand for Float32.
  FloatTextureSceneLayer::FloatTextureSceneLayer(std::unique_ptr<Velkora::Image> texture)
      : windowing_(WindowingMode_Custom), customCenter_(128), customWidth_(256), inverted_(false),
        applyLog_(false), isRangeComputed_(false), minValue_(0), maxValue_(0)
  {
    if (texture == nullptr || texture->GetFormat() != Velkora::PixelFormat_Float32)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }
    SetTexture(std::move(texture));
  }

  void FloatTextureSceneLayer::SetWindowingMode(WindowingMode mode)
  {
    // The custom mode is refused because it needs a centre and a width; SetWindowCentreWidth()
    // selects it.
    if (mode != WindowingMode_Bone && mode != WindowingMode_Lung)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    windowing_ = mode;
    IncrementRevision();
  }

  void FloatTextureSceneLayer::SetWindowCentreWidth(float center, float width)
  {
    // Written as a negation so that NaN is refused too, along with zero and negative widths.
    if (!(width > 0))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    windowing_ = WindowingMode_Custom;
    customCenter_ = center;
    customWidth_ = width;
    IncrementRevision();
  }

  // The presets are fixed here and leave the custom values untouched. Taking half the width on
  // each side, bone spans -700 to 1300 and lung -1400 to 200.
  void FloatTextureSceneLayer::GetWindowCentreWidth(float& center, float& width) const
  {
    switch (windowing_)
    {
    case WindowingMode_Bone:
      center = 300;
      width = 2000;
      break;
    case WindowingMode_Lung:
      center = -600;
      width = 1600;
      break;
    case WindowingMode_Custom:
      center = customCenter_;
      width = customWidth_;
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  void FloatTextureSceneLayer::SetInverted(bool inverted)
  {
    inverted_ = inverted;
    // The higher revision is what makes CompositorHelper update the layer's renderer; without it,
    // the change would not be drawn.
    IncrementRevision();
  }

  void FloatTextureSceneLayer::SetLogarithmic(bool apply)
  {
    applyLog_ = apply;
    IncrementRevision();
  }

  // The pixels are scanned on the first call only; later calls return the cached range.
  void FloatTextureSceneLayer::GetValueRange(float& minValue, float& maxValue) const
  {
    if (!isRangeComputed_)
    {
      Velkora::GetMinMaxFloatValue(minValue_, maxValue_, GetTexture());
      isRangeComputed_ = true;
    }
    minValue = minValue_;
    maxValue = maxValue_;
  }

  ISceneLayer* FloatTextureSceneLayer::Clone() const
  {
    std::unique_ptr<FloatTextureSceneLayer> clone(new FloatTextureSceneLayer(GetTexture()));
    clone->CopyParameters(*this);
    // Fields are copied directly because SetWindowingMode() would reject the custom mode and the
    // setters would raise the revision. The cached range stays valid for the clone, which holds
    // the same pixels, and spares it a new scan.
    clone->windowing_ = windowing_;
    clone->customCenter_ = customCenter_;
    clone->customWidth_ = customWidth_;
    clone->inverted_ = inverted_;
    clone->applyLog_ = applyLog_;
    clone->isRangeComputed_ = isRangeComputed_;
    clone->minValue_ = minValue_;
    clone->maxValue_ = maxValue_;
    return clone.release();
  }
} // namespace VelkoraKrale
