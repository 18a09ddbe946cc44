// Encodes rendered frames as PNG (libpng), PAM (Netpbm's P7) or JPEG (libjpeg-turbo).
#pragma once

#include "images/RenderedImage.h"

#include <string>

namespace KraleDevServer
{
  class ImageEncoder
  {
  public:
    // 16-bit samples are written most significant byte first, as both formats define.
    static std::string EncodePng(const RenderedImage& image);
    static std::string EncodePam(const RenderedImage& image);

    // 8-bit grayscale or RGB24 only; `quality` from 1 to 100. Throws HttpError 415 for 16 bits.
    static std::string EncodeJpeg(const RenderedImage& image, int quality);
  };
} // namespace KraleDevServer
