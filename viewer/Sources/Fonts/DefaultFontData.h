// The bytes of the viewer's font as the build embeds them (viewer/EmbedFont.cmake): a gzip
// stream and the size of the TrueType file it holds. Read them through DefaultFont.
#pragma once

#include <cstddef>

namespace VelkoraKrale
{
  namespace DefaultFontData
  {
    extern const unsigned char GZIP[];
    extern const size_t GZIP_SIZE;
    extern const size_t TRUETYPE_SIZE;
  } // namespace DefaultFontData
} // namespace VelkoraKrale
