// A texture of floating-point values (a CT slice in Hounsfield units), windowed when drawn.
#pragma once

#include "Scene2D/TextureBaseSceneLayer.h"

#include "KraleEnumerations.h"

namespace VelkoraKrale
{
  class FloatTextureSceneLayer : public TextureBaseSceneLayer
  {
  private:
    WindowingMode windowing_;
    float customCenter_;
    float customWidth_;
    bool inverted_;
    bool applyLog_;
    mutable bool isRangeComputed_;
    mutable float minValue_;
    mutable float maxValue_;

  public:
    // Converts `texture` to a new Float32 image (ErrorCode_NotImplemented for a format that does
    // not convert).
    explicit FloatTextureSceneLayer(const Velkora::ImageAccessor& texture);

    // Takes a Float32 texture as it is, without a copy (ErrorCode_IncompatibleImageFormat for
    // another format).
    explicit FloatTextureSceneLayer(std::unique_ptr<Velkora::Image> texture);

    // A preset; WindowingMode_Custom is ErrorCode_ParameterOutOfRange (use SetWindowCentreWidth).
    void SetWindowingMode(WindowingMode mode);

    WindowingMode GetWindowingMode() const { return windowing_; }

    // `width` > 0 (else ErrorCode_ParameterOutOfRange); switches to WindowingMode_Custom.
    void SetWindowCentreWidth(float center, float width);

    // The window in use: the preset's or the custom one.
    void GetWindowCentreWidth(float& center, float& width) const;

    void SetInverted(bool inverted);

    bool IsInverted() const { return inverted_; }

    void SetLogarithmic(bool apply);

    bool IsLogarithmic() const { return applyLog_; }

    // The texture's minimum and maximum, computed on first use.
    void GetValueRange(float& minValue, float& maxValue) const;

    virtual ISceneLayer* Clone() const override;

    virtual Type GetLayerType() const override { return Type_FloatTexture; }
  };
} // namespace VelkoraKrale
