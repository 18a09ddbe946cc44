#include "Volumes/GrayscaleStyleConfigurator.h"

#include "Core/VelkoraException.h"
#include "Images/ImageProcessing.h"
#include "Logging/Logging.h"
#include "Scene2D/ColorTextureSceneLayer.h"
#include "Scene2D/FloatTextureSceneLayer.h"
#include "Volumes/DicomInstanceParameters.h"

namespace VelkoraKrale
{
  namespace
  {
    // The first preset that can window anything: a width of 0 or below (which some writers put
    // in) would make the layer refuse the window.
    void ApplyDicomWindow(FloatTextureSceneLayer& layer, const DicomInstanceParameters& parameters)
    {
      for (size_t i = 0; i < parameters.GetWindowingPresetsCount(); i++)
      {
        const float width = static_cast<float>(parameters.GetWindowingPresetWidth(i));
        // Presets are tried in order and the first usable one wins: widths 0, 400 and 1500 select
        // the 400 window with its own centre. A NaN width fails this test too.
        if (width > 0)
        {
          layer.SetWindowCentreWidth(static_cast<float>(parameters.GetWindowingPresetCenter(i)),
                                     width);
          return;
        }
        LOG(WARNING) << "Ignoring the DICOM window preset of width " << width;
      }
    }
  } // namespace

  // The two "has" flags start false, so a fresh configurator leaves the window and inversion of
  // the DICOM instance in place.
  GrayscaleStyleConfigurator::GrayscaleStyleConfigurator()
      : revision_(0), linearInterpolation_(false), hasWindowing_(false),
        windowing_(WindowingMode_Custom), customWindowWidth_(0), customWindowCenter_(0),
        hasInversion_(false), inverted_(false), applyLog_(false)
  {
  }

  void GrayscaleStyleConfigurator::SetLinearInterpolation(bool enabled)
  {
    linearInterpolation_ = enabled;
    revision_++;
  }

  void GrayscaleStyleConfigurator::SetWindowing(WindowingMode mode)
  {
    hasWindowing_ = true;
    windowing_ = mode;
    revision_++;
  }

  void GrayscaleStyleConfigurator::SetCustomWindowing(float center, float width)
  {
    hasWindowing_ = true;
    windowing_ = WindowingMode_Custom;
    customWindowCenter_ = center;
    customWindowWidth_ = width;
    revision_++;
  }

  void GrayscaleStyleConfigurator::SetInverted(bool inverted)
  {
    hasInversion_ = true;
    inverted_ = inverted;
    revision_++;
  }

  void GrayscaleStyleConfigurator::SetApplyLog(bool apply)
  {
    applyLog_ = apply;
    revision_++;
  }

  std::unique_ptr<TextureBaseSceneLayer>
  GrayscaleStyleConfigurator::CreateTextureFromImage(const Velkora::ImageAccessor&) const
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }

  std::unique_ptr<TextureBaseSceneLayer> GrayscaleStyleConfigurator::CreateTextureFromDicom(
      const Velkora::ImageAccessor& frame, const DicomInstanceParameters& parameters) const
  {
    // The rescaling below relies on the parameters describing this very pixel format, so a
    // mismatch is refused before a pixel is interpreted.
    if (frame.GetFormat() != parameters.GetExpectedPixelFormat())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }
    if (frame.GetFormat() == Velkora::PixelFormat_RGB24)
    {
      return std::make_unique<ColorTextureSceneLayer>(frame);
    }

    std::unique_ptr<FloatTextureSceneLayer> layer;
    if (frame.GetFormat() == Velkora::PixelFormat_Float32)
    {
      layer = std::make_unique<FloatTextureSceneLayer>(frame);
    }
    else
    {
      layer = std::make_unique<FloatTextureSceneLayer>(parameters.ConvertToFloat(frame));
    }

    ApplyDicomWindow(*layer, parameters);

    // In MONOCHROME1 the lowest value is shown as white, hence the inversion; other
    // interpretations than these two leave the layer's own setting alone.
    switch (parameters.GetImageInformation().GetPhotometricInterpretation())
    {
    case Velkora::PhotometricInterpretation_Monochrome1:
      layer->SetInverted(true);
      break;
    case Velkora::PhotometricInterpretation_Monochrome2:
      layer->SetInverted(false);
      break;
    default:
      break;
    }

    if (parameters.HasPixelSpacing())
    {
      layer->SetPixelSpacing(parameters.GetPixelSpacingX(), parameters.GetPixelSpacingY());
    }
    return layer;
  }

  void GrayscaleStyleConfigurator::ApplyStyle(ISceneLayer& layer) const
  {
    FloatTextureSceneLayer& texture = dynamic_cast<FloatTextureSceneLayer&>(layer);
    texture.SetLinearInterpolation(linearInterpolation_);

    if (hasWindowing_)
    {
      if (windowing_ == WindowingMode_Custom)
      {
        // The width is checked here and not in the setters. SetWindowing(WindowingMode_Custom)
        // without an earlier SetCustomWindowing arrives with the initial width of 0 and is refused
        // as well.
        if (customWindowWidth_ <= 0)
        {
          throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
        }
        texture.SetWindowCentreWidth(customWindowCenter_, customWindowWidth_);
      }
      else
      {
        texture.SetWindowingMode(windowing_);
      }
    }

    // This replaces the inversion chosen from the photometric interpretation and does not toggle
    // it: SetInverted(true) on a MONOCHROME1 slice keeps it inverted.
    if (hasInversion_)
    {
      texture.SetInverted(inverted_);
    }
    texture.SetLogarithmic(applyLog_);
  }
} // namespace VelkoraKrale
