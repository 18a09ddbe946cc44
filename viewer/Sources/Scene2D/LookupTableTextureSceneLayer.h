// A texture of floating-point values (a dose slice) coloured through a 256-entry RGBA table over
// a value range, composited over the layers below it.
#pragma once

#include "Scene2D/TextureBaseSceneLayer.h"

#include <string>

namespace VelkoraKrale
{
  class LookupTableTextureSceneLayer : public TextureBaseSceneLayer
  {
  private:
    float minValue_;
    float maxValue_;
    std::string lut_; // 1024 bytes: 256 entries of premultiplied red, green, blue and alpha
    bool applyLog_;

  public:
    // A Float32 copy of `texture` (ErrorCode_NotImplemented for a format that does not convert),
    // the grey table and the range (0, 1).
    explicit LookupTableTextureSceneLayer(const Velkora::ImageAccessor& texture);

    // 256 entries of red, green and blue (768 bytes, else ErrorCode_InternalError). Entry i gets
    // the opacity i / 255 and its colour premultiplied by it: entry 0 is fully transparent.
    void SetColourTable(const std::string& rgb);

    // 256 entries of premultiplied red, green, blue and alpha, installed as they are (1024 bytes,
    // else ErrorCode_ParameterOutOfRange).
    void SetRgbaLookupTable(const std::string& rgba);

    const std::string& GetLookupTable() const { return lut_; }

    void SetValueRange(float minValue, float maxValue);

    // The range becomes the texture's own minimum and maximum.
    void FitRange();

    float GetMinValue() const { return minValue_; }

    float GetMaxValue() const { return maxValue_; }

    void SetLogarithmic(bool apply);

    bool IsLogarithmic() const { return applyLog_; }

    virtual ISceneLayer* Clone() const override;

    virtual Type GetLayerType() const override { return Type_LookupTableTexture; }
  };
} // namespace VelkoraKrale
