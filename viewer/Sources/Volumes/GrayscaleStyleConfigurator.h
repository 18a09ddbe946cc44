// The style of a CT layer: its values in Hounsfield units, under a window.
#pragma once

#include "KraleEnumerations.h"
#include "Volumes/ILayerStyleConfigurator.h"

namespace VelkoraKrale
{
  class GrayscaleStyleConfigurator : public ILayerStyleConfigurator
  {
  private:
    uint64_t revision_;
    bool linearInterpolation_;
    bool hasWindowing_;
    WindowingMode windowing_;
    float customWindowWidth_;
    float customWindowCenter_;
    bool hasInversion_;
    bool inverted_;
    bool applyLog_;

  public:
    GrayscaleStyleConfigurator();

    void SetLinearInterpolation(bool enabled);

    bool IsLinearInterpolation() const { return linearInterpolation_; }

    // A preset window (bone, lung), replacing the DICOM window of the layers.
    void SetWindowing(WindowingMode mode);

    void SetCustomWindowing(float center, float width);

    void SetInverted(bool inverted);

    void SetApplyLog(bool apply);

    uint64_t GetRevision() const override { return revision_; }

    // ErrorCode_NotImplemented: a CT slice always comes with its DICOM parameters.
    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromImage(const Velkora::ImageAccessor& image) const override;

    // ErrorCode_IncompatibleImageFormat when the frame is not in the format the parameters
    // expect. The texture holds rescaled values under the first DICOM window preset of a
    // positive width (the layer's default window otherwise).
    std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromDicom(const Velkora::ImageAccessor& frame,
                           const DicomInstanceParameters& parameters) const override;

    // The layer must be a FloatTextureSceneLayer.
    void ApplyStyle(ISceneLayer& layer) const override;
  };
} // namespace VelkoraKrale
