// Turns a slice of a volume into a texture layer, and gives that layer its look (windowing,
// colour map...). The revision tells the layer sources when to apply the style again.
#pragma once

#include <cstdint>
#include <memory>

namespace Velkora
{
  class ImageAccessor;
}

namespace VelkoraKrale
{
  class DicomInstanceParameters;
  class ISceneLayer;
  class TextureBaseSceneLayer;

  class ILayerStyleConfigurator
  {
  public:
    virtual ~ILayerStyleConfigurator() = default;

    virtual uint64_t GetRevision() const = 0;

    // From an image without DICOM parameters: the configurators of this viewer have none.
    virtual std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromImage(const Velkora::ImageAccessor& image) const = 0;

    virtual std::unique_ptr<TextureBaseSceneLayer>
    CreateTextureFromDicom(const Velkora::ImageAccessor& frame,
                           const DicomInstanceParameters& parameters) const = 0;

    virtual void ApplyStyle(ISceneLayer& layer) const = 0;
  };
} // namespace VelkoraKrale
