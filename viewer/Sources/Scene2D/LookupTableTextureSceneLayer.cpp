// Colour table and value range of a lookup-table texture layer.
#include "Scene2D/LookupTableTextureSceneLayer.h"

#include "Core/VelkoraAssert.h"
#include "Images/ImageProcessing.h"
#include "Logging/Logging.h"

namespace VelkoraKrale
{
  namespace
  {
    // Turns the floating-point values of a texture into colours through a 256-entry table spread
    // over a value range. The constructor converts the pixels and builds a grey ramp that goes
    // through SetColourTable(), so a complete table exists from the start. The setters then
    // replace the table, the range or the logarithm flag without touching the pixels, and raise
    // the revision so that renderers notice.
    const size_t kRgbTableSize = 256 * 3;
    const size_t kRgbaTableSize = 256 * 4;
  } // namespace

  LookupTableTextureSceneLayer::LookupTableTextureSceneLayer(const Velkora::ImageAccessor& texture)
      : minValue_(0), maxValue_(1), applyLog_(false)
  {
    std::unique_ptr<Velkora::Image> copy(
        new Velkora::Image(Velkora::PixelFormat_Float32, texture.GetWidth(), texture.GetHeight()));
    Velkora::ConvertImage(*copy, texture);
    SetTexture(std::move(copy));

    std::string grey(kRgbTableSize, '\0');
    for (size_t i = 0; i < 256; i++)
    {
      grey[3 * i] = grey[3 * i + 1] = grey[3 * i + 2] = static_cast<char>(i);
    }
    SetColourTable(grey);
  }

  void LookupTableTextureSceneLayer::SetColourTable(const std::string& rgb)
  {
    VELKORA_ASSERT(rgb.size() == kRgbTableSize);

    lut_.resize(kRgbaTableSize);
    for (unsigned int i = 0; i < 256; i++)
    {
      // Integer arithmetic gives the same values as floor((i / 255) x c) in single precision.
      for (unsigned int channel = 0; channel < 3; channel++)
      {
        // The cast to uint8_t comes first because char may be signed: a byte of 200 would
        // otherwise turn negative and then into a huge unsigned number.
        const unsigned int c = static_cast<uint8_t>(rgb[3 * i + channel]);
        // For i = 128 and c = 200 this gives 25600 / 255 = 100, rounded down. Entry 255 keeps its
        // colour unchanged.
        lut_[4 * i + channel] = static_cast<char>(i * c / 255);
      }
      lut_[4 * i + 3] = static_cast<char>(i);
    }
    IncrementRevision();
  }

  void LookupTableTextureSceneLayer::SetRgbaLookupTable(const std::string& rgba)
  {
    // Checked before the assignment, so a table of the wrong size leaves the current one and the
    // revision untouched.
    if (rgba.size() != kRgbaTableSize)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    lut_ = rgba;
    IncrementRevision();
  }

  void LookupTableTextureSceneLayer::SetValueRange(float minValue, float maxValue)
  {
    minValue_ = minValue;
    maxValue_ = maxValue;
    IncrementRevision();
  }

  void LookupTableTextureSceneLayer::FitRange()
  {
    Velkora::GetMinMaxFloatValue(minValue_, maxValue_, GetTexture());
    if (maxValue_ - minValue_ < 0.0001f)
    {
      LOG(TRACE) << "LookupTableTextureSceneLayer::FitRange(): minValue_ = " << minValue_
                 << " maxValue_ = " << maxValue_;
    }
    IncrementRevision();
  }

  void LookupTableTextureSceneLayer::SetLogarithmic(bool apply)
  {
    applyLog_ = apply;
    IncrementRevision();
  }

  ISceneLayer* LookupTableTextureSceneLayer::Clone() const
  {
    // The constructor resets the table to grey and the range to (0, 1), so the fields must be
    // copied after it. The revision is not copied: a fresh clone stands at 2, from SetTexture()
    // and SetColourTable().
    std::unique_ptr<LookupTableTextureSceneLayer> clone(
        new LookupTableTextureSceneLayer(GetTexture()));
    clone->CopyParameters(*this);
    clone->minValue_ = minValue_;
    clone->maxValue_ = maxValue_;
    clone->lut_ = lut_;
    clone->applyLog_ = applyLog_;
    return clone.release();
  }
} // namespace VelkoraKrale
