#include "Volumes/LookupTableStyleConfigurator.h"

#include "Core/VelkoraException.h"
#include "Scene2D/LookupTableTextureSceneLayer.h"
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/DicomVolumeImage.h"

namespace VelkoraKrale
{
  LookupTableStyleConfigurator::LookupTableStyleConfigurator()
      : revision_(0), hasLookupTable_(false), hasRange_(false), minValue_(0), maxValue_(0),
        applyLog_(false)
  {
  }

  void LookupTableStyleConfigurator::SetLookupTable(const std::string& lookupTable)
  {
    hasLookupTable_ = true;
    lookupTable_ = lookupTable;
    revision_++;
  }

  void LookupTableStyleConfigurator::SetRange(float minValue, float maxValue)
  {
    hasRange_ = true;
    minValue_ = minValue;
    maxValue_ = maxValue;
    revision_++;
  }

  void LookupTableStyleConfigurator::SetRangeSource(
      const std::shared_ptr<const DicomVolumeImage>& volume)
  {
    rangeSource_ = volume;
    revision_++;
  }

  void LookupTableStyleConfigurator::SetApplyLog(bool apply)
  {
    applyLog_ = apply;
    revision_++;
  }

  std::unique_ptr<TextureBaseSceneLayer>
  LookupTableStyleConfigurator::CreateTextureFromImage(const Velkora::ImageAccessor&) const
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }

  std::unique_ptr<TextureBaseSceneLayer> LookupTableStyleConfigurator::CreateTextureFromDicom(
      const Velkora::ImageAccessor& frame, const DicomInstanceParameters& parameters) const
  {
    std::unique_ptr<LookupTableTextureSceneLayer> layer;
    if (frame.GetFormat() == Velkora::PixelFormat_Float32)
    {
      layer = std::make_unique<LookupTableTextureSceneLayer>(frame);
    }
    else
    {
      // A dose becomes its physical values (DoseGridScaling applied).
      layer = std::make_unique<LookupTableTextureSceneLayer>(*parameters.ConvertToFloat(frame));
    }
    if (parameters.HasPixelSpacing())
    {
      layer->SetPixelSpacing(parameters.GetPixelSpacingX(), parameters.GetPixelSpacingY());
    }
    return layer;
  }

  void LookupTableStyleConfigurator::ApplyStyle(ISceneLayer& layer) const
  {
    LookupTableTextureSceneLayer& texture = dynamic_cast<LookupTableTextureSceneLayer&>(layer);

    if (hasLookupTable_)
    {
      if (lookupTable_.size() == 768)
      {
        texture.SetColourTable(lookupTable_);
      }
      else if (lookupTable_.size() == 1024)
      {
        texture.SetRgbaLookupTable(lookupTable_);
      }
      else
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
    }

    const bool fromSource =
        !hasRange_ && rangeSource_ != nullptr && rangeSource_->HasDisplayRange();
    if (hasRange_ || fromSource)
    {
      const float minValue = fromSource ? rangeSource_->GetDisplayRangeMin() : minValue_;
      const float maxValue = fromSource ? rangeSource_->GetDisplayRangeMax() : maxValue_;
      if (minValue > maxValue)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
      texture.SetValueRange(minValue, maxValue);
    }
    else
    {
      texture.FitRange();
    }

    texture.SetLogarithmic(applyLog_);
  }
} // namespace VelkoraKrale
