// Decoder of PNG images through libpng (8- and 16-bit grayscale, RGB, RGBA).
#pragma once

#include "Images/ImageAccessor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velkora
{
  // After a successful ReadFromMemory, a writable view of the decoded pixels, without padding
  // between rows, which stay valid while the reader lives and until the next read. A failed read
  // leaves an empty view.
  class PngReader : public ImageAccessor
  {
  private:
    std::vector<uint8_t> data_;

  public:
    PngReader() = default;

    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // ErrorCode_BadFileFormat without the PNG signature, on any decoding error of libpng (a
    // truncated or corrupted file) and for a header announcing more pixels than the compressed
    // data can possibly hold; ErrorCode_NotImplemented for a colour type and depth outside
    // 8/16-bit grayscale, 8-bit RGB and 8/16-bit RGBA; ErrorCode_NotEnoughMemory if the pixels
    // cannot be allocated. 16-bit samples end up in little-endian order. Interlaced images are
    // supported.
    void ReadFromMemory(const std::string& content);
  };
} // namespace Velkora
