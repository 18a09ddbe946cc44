// A rendered frame ready to encode: 8-bit grayscale, 16-bit grayscale or 24-bit RGB, rows packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace KraleDevServer
{
  enum RenderedFormat
  {
    RenderedFormat_Grayscale8,
    RenderedFormat_Grayscale16, // one 16-bit word per pixel, host (little-endian) order
    RenderedFormat_Rgb24
  };

  struct RenderedImage
  {
    RenderedFormat format = RenderedFormat_Grayscale8;
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<uint8_t> pixels; // width x bytes per pixel per row, no padding

    unsigned int GetBytesPerPixel() const
    {
      return format == RenderedFormat_Grayscale8 ? 1
                                                 : (format == RenderedFormat_Grayscale16 ? 2 : 3);
    }

    void Allocate(RenderedFormat newFormat, unsigned int newWidth, unsigned int newHeight)
    {
      format = newFormat;
      width = newWidth;
      height = newHeight;
      pixels.assign(static_cast<size_t>(width) * height * GetBytesPerPixel(), 0);
    }

    void SetWord(size_t pixel, uint16_t value)
    {
      pixels[2 * pixel] = static_cast<uint8_t>(value & 0xff);
      pixels[2 * pixel + 1] = static_cast<uint8_t>(value >> 8);
    }

    uint16_t GetWord(size_t pixel) const
    {
      return static_cast<uint16_t>(pixels[2 * pixel] | (pixels[2 * pixel + 1] << 8));
    }
  };
} // namespace KraleDevServer
