// Picks the encoding of a rendered image from the request's "Accept" header.
#pragma once

#include <string>

namespace KraleDevServer
{
  enum ImageFormat
  {
    ImageFormat_Png,
    ImageFormat_Pam,
    ImageFormat_Jpeg
  };

  class ImageFormatNegotiation
  {
  public:
    // The acceptable format of highest quality value ("q="); between equals, the one named first,
    // then PNG, PAM, JPEG. No header, or only wildcards, gives PNG. JPEG is a candidate only with
    // `jpegPossible` (8-bit images). Throws HttpError 406 when nothing acceptable remains.
    static ImageFormat Choose(const std::string& accept, bool jpegPossible);

    static const char* GetMimeType(ImageFormat format);
  };
} // namespace KraleDevServer
