// The style of a dose layer: its values in the dose units, through a colour map.
#pragma once

#include "Volumes/ILayerStyleConfigurator.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class DicomVolumeImage;

  class LookupTableStyleConfigurator : public ILayerStyleConfigurator
  {
  private:
    uint64_t revision_;
    bool hasLookupTable_;
    std::string lookupTable_;
    bool hasRange_;
    float minValue_;
    float maxValue_;
    std::shared_ptr<const DicomVolumeImage> rangeSource_;
    bool applyLog_;

  public:
    LookupTableStyleConfigurator();

    // 768 bytes (256 RGB entries) or 1024 bytes (256 RGBA entries); checked when applied.
    void SetLookupTable(const std::string& lookupTable);

    // Without a range, each slice is coloured between its own minimum and maximum.
    void SetRange(float minValue, float maxValue);

    // Without a range of its own, the display range of `volume` once it has one (which comes
    // with a new revision of its voxels, so that every layer cut from them is styled again).
    void SetRangeSource(const std::shared_ptr<const DicomVolumeImage>& volume);

    void SetApplyLog(bool apply);

    uint64_t GetRevision() const override { return revision_; }

    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromImage(const Velkora::ImageAccessor& image) const override;

    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromDicom(const Velkora::ImageAccessor& frame,
                           const DicomInstanceParameters& parameters) const override;

    // The layer must be a LookupTableTextureSceneLayer.
    void ApplyStyle(ISceneLayer& layer) const override;
  };
} // namespace VelkoraKrale
