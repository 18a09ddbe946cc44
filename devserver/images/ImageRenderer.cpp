// Turns the stored values of one frame into the images of the preview, image-uint16, image-int16
// and web-viewer routes.
#include "images/ImageRenderer.h"

#include "common/HttpError.h"
#include "images/PixelDataReader.h"

#include <algorithm>
#include <cmath>

namespace KraleDevServer
{
  namespace
  {
    // The limits are tested before rounding, so lround only sees values between 0 and 255. Halves
    // round up: 50.5 becomes 51.
    uint8_t ClampToByte(double value)
    {
      if (value <= 0)
        return 0;
      if (value >= 255)
        return 255;
      return static_cast<uint8_t>(std::lround(value));
    }

    // Pixels of one frame, not samples: an RGB pixel counts once.
    size_t CountPixels(const PixelDataReader& reader)
    {
      return static_cast<size_t>(reader.GetWidth()) * reader.GetHeight();
    }
  } // namespace

  // Palette images also have one sample per pixel, but it is an index into a colour table, so
  // scaling or clamping it as a brightness would give nonsense.
  void ImageRenderer::CheckGrayscale(const PixelDataReader& reader)
  {
    if (reader.GetSamplesPerPixel() != 1 || reader.GetPhotometric() == "PALETTE COLOR")
      throw HttpError::UnsupportedMediaType("Not a grayscale image: " + reader.GetPhotometric());
  }

  // Goes through GetSample, so planar and interleaved files both end up as interleaved RGB24.
  void ImageRenderer::RenderColor(RenderedImage& target, const PixelDataReader& reader,
                                  unsigned int frame)
  {
    const std::string& photometric = reader.GetPhotometric();
    if (reader.GetSamplesPerPixel() != 3 || reader.GetBitsAllocated() != 8 ||
        (photometric != "RGB" && photometric != "YBR_FULL"))
      throw HttpError::UnsupportedMediaType("Colour image not supported: " + photometric + ", " +
                                            std::to_string(reader.GetBitsAllocated()) + " bits");

    target.Allocate(RenderedFormat_Rgb24, reader.GetWidth(), reader.GetHeight());
    const size_t pixels = CountPixels(reader);
    for (size_t p = 0; p < pixels; p++)
    {
      const double a = static_cast<double>(reader.GetSample(frame, p, 0));
      const double b = static_cast<double>(reader.GetSample(frame, p, 1));
      const double c = static_cast<double>(reader.GetSample(frame, p, 2));
      uint8_t* rgb = &target.pixels[3 * p];
      if (photometric == "RGB")
      {
        // The stored bytes, even in a file that wrongly calls its colours signed.
        for (unsigned int s = 0; s < 3; s++)
          rgb[s] = static_cast<uint8_t>(reader.GetSample(frame, p, s) & 0xff);
      }
      else
      {
        // YBR_FULL: full-range ITU-R BT.601.
        rgb[0] = ClampToByte(a + 1.402 * (c - 128));
        rgb[1] = ClampToByte(a - 0.344136 * (b - 128) - 0.714136 * (c - 128));
        rgb[2] = ClampToByte(a + 1.772 * (b - 128));
      }
    }
  }

  void ImageRenderer::RenderPreview(RenderedImage& target, const PixelDataReader& reader,
                                    unsigned int frame, const PreviewWindow& window)
  {
    if (reader.GetSamplesPerPixel() == 3)
    {
      RenderColor(target, reader, frame);
      return;
    }
    CheckGrayscale(reader);

    // Both cases come down to one linear map of the stored value: 8-bit = value * scale + offset.
    double scale, offset;
    // A width of 1 or less would make the divisor below zero or negative, so such a window is
    // ignored in favour of the frame's range.
    if (window.hasWindow && window.width > 1)
    {
      // The window applies to rescaled values, so slope and intercept are folded into the map.
      // Center 40, width 400, slope 1 and intercept -1024 give low -160: stored 864 rescales to
      // -160 and becomes 0, stored 1263 rescales to 239 and becomes 255.
      const double low = window.center - 0.5 - (window.width - 1) / 2;
      scale = window.slope * 255.0 / (window.width - 1);
      offset = (window.intercept - low) * 255.0 / (window.width - 1);
    }
    else
    {
      int64_t minimum, maximum;
      reader.GetRange(minimum, maximum, frame);
      // A flat frame gets scale 0 and offset 0, so it turns black, or white once MONOCHROME1 is
      // inverted.
      scale = (maximum > minimum) ? 255.0 / static_cast<double>(maximum - minimum) : 0;
      offset = -static_cast<double>(minimum) * scale;
    }
    const bool invert = (reader.GetPhotometric() == "MONOCHROME1");

    target.Allocate(RenderedFormat_Grayscale8, reader.GetWidth(), reader.GetHeight());
    const size_t pixels = CountPixels(reader);
    for (size_t p = 0; p < pixels; p++)
    {
      const uint8_t value =
          ClampToByte(static_cast<double>(reader.GetSample(frame, p, 0)) * scale + offset);
      // Inverted after clamping, so values outside the window land on the opposite end of the
      // scale.
      target.pixels[p] = invert ? static_cast<uint8_t>(255 - value) : value;
    }
  }

  // Shared by the signed and unsigned variants, which differ only in their limits. Values outside
  // are pinned to the nearest limit, not wrapped: 70000 becomes 65535 in the unsigned image and
  // 32767 in the signed one.
  void ImageRenderer::RenderClamped16(RenderedImage& target, const PixelDataReader& reader,
                                      unsigned int frame, int64_t minimum, int64_t maximum)
  {
    CheckGrayscale(reader);
    target.Allocate(RenderedFormat_Grayscale16, reader.GetWidth(), reader.GetHeight());
    const size_t pixels = CountPixels(reader);
    for (size_t p = 0; p < pixels; p++)
    {
      const int64_t value =
          std::min<int64_t>(maximum, std::max<int64_t>(minimum, reader.GetSample(frame, p, 0)));
      // Two's complement words for negative values.
      target.SetWord(p, static_cast<uint16_t>(value & 0xffff));
    }
  }

  void ImageRenderer::RenderUnsigned16(RenderedImage& target, const PixelDataReader& reader,
                                       unsigned int frame)
  {
    // Negative stored values become 0.
    RenderClamped16(target, reader, frame, 0, 65535);
  }

  void ImageRenderer::RenderSigned16(RenderedImage& target, const PixelDataReader& reader,
                                     unsigned int frame)
  {
    RenderClamped16(target, reader, frame, -32768, 32767);
  }

  // Unlike RenderPreview, this does not invert MONOCHROME1; the pixels keep the order of the
  // stored values so that the client can map them back through low and high.
  void ImageRenderer::RenderStretched8(RenderedImage& target, const PixelDataReader& reader,
                                       unsigned int frame, int64_t low, int64_t high)
  {
    CheckGrayscale(reader);
    target.Allocate(RenderedFormat_Grayscale8, reader.GetWidth(), reader.GetHeight());
    const size_t pixels = CountPixels(reader);
    // With low 100 and high 610 the scale is 0.5, so 201 gives 50.5 and is written as 51. The
    // guard avoids a division by zero when both are equal.
    const double scale = (high > low) ? 255.0 / static_cast<double>(high - low) : 0;
    for (size_t p = 0; p < pixels; p++)
    {
      const int64_t value = reader.GetSample(frame, p, 0);
      target.pixels[p] = (high > low) ? ClampToByte(static_cast<double>(value - low) * scale)
                                      : ClampToByte(static_cast<double>(low));
    }
  }

  // No scaling and no MONOCHROME1 inversion for grayscale; colour is left to RenderColor with its
  // own checks.
  void ImageRenderer::RenderNative8(RenderedImage& target, const PixelDataReader& reader,
                                    unsigned int frame)
  {
    if (reader.GetSamplesPerPixel() == 3)
    {
      RenderColor(target, reader, frame);
      return;
    }
    CheckGrayscale(reader);
    if (reader.GetBitsAllocated() != 8)
      throw HttpError::UnsupportedMediaType("Not an 8-bit image");
    target.Allocate(RenderedFormat_Grayscale8, reader.GetWidth(), reader.GetHeight());
    const size_t pixels = CountPixels(reader);
    // Signed data can reach this method from callers other than Encode, so negative values are
    // raised to 0 before the cast, which would wrap them.
    for (size_t p = 0; p < pixels; p++)
      target.pixels[p] = static_cast<uint8_t>(std::max<int64_t>(0, reader.GetSample(frame, p, 0)));
  }
} // namespace KraleDevServer
