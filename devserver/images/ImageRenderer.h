// Turns the stored values of one frame into the images of the preview, image-uint16, image-int16
// and web-viewer routes.
#pragma once

#include "images/RenderedImage.h"

#include <cstdint>

namespace KraleDevServer
{
  class PixelDataReader;

  class ImageRenderer
  {
  public:
    // How the preview maps grayscale values to 8 bits: the data set's first window when it has one
    // (in rescaled units), otherwise the frame's own range of stored values.
    struct PreviewWindow
    {
      bool hasWindow = false;
      double center = 0;
      double width = 0;
      double slope = 1;
      double intercept = 0;
    };

    // 8-bit grayscale for one sample per pixel (MONOCHROME1 inverted so that it looks as intended),
    // RGB24 for RGB and YBR_FULL colour images of 8 bits. Throws HttpError 415 for other layouts.
    static void RenderPreview(RenderedImage& target, const PixelDataReader& reader,
                              unsigned int frame, const PreviewWindow& window);

    // The stored grayscale values, clamped to 0..65535. Throws HttpError 415 for colour images.
    static void RenderUnsigned16(RenderedImage& target, const PixelDataReader& reader,
                                 unsigned int frame);

    // The stored grayscale values, clamped to -32768..32767, as 16-bit two's complement words.
    // Throws HttpError 415 for colour images.
    static void RenderSigned16(RenderedImage& target, const PixelDataReader& reader,
                               unsigned int frame);

    // Grayscale values mapped linearly to 0..255 so that `low` gives 0 and `high` gives 255,
    // rounded to the nearest integer; with `low` equal to `high` every pixel is `low` clamped to
    // 0..255.
    static void RenderStretched8(RenderedImage& target, const PixelDataReader& reader,
                                 unsigned int frame, int64_t low, int64_t high);

    // The 8-bit stored values of a grayscale frame of 8 bits, or the RGB24 pixels of a colour
    // frame.
    static void RenderNative8(RenderedImage& target, const PixelDataReader& reader,
                              unsigned int frame);

  private:
    static void CheckGrayscale(const PixelDataReader& reader);
    static void RenderClamped16(RenderedImage& target, const PixelDataReader& reader,
                                unsigned int frame, int64_t minimum, int64_t maximum);
    static void RenderColor(RenderedImage& target, const PixelDataReader& reader,
                            unsigned int frame);
  };
} // namespace KraleDevServer
