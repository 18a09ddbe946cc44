// Decoder of JPEG images through libjpeg (8-bit grayscale and RGB).
#pragma once

#include "Images/ImageAccessor.h"

#include <string>

namespace Velkora
{
  // After a successful ReadFromMemory, a writable view of the decoded pixels, without padding
  // between rows, which stay valid while the reader lives and until the next read. A failed read
  // leaves an empty view.
  class JpegReader : public ImageAccessor
  {
  private:
    std::string pixels_;

  public:
    JpegReader() = default;

    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    // ErrorCode_InternalError with the details "Error during JPEG decoding: " and libjpeg's
    // message for anything libjpeg refuses (an empty, truncated or corrupted file: a stream
    // whose entropy-coded data is damaged or ends early is refused too, rather than shown with
    // invented pixels); ErrorCode_NotImplemented for a layout other than 1-component grayscale
    // or 3-component RGB output; ErrorCode_NotEnoughMemory if the pixels cannot be allocated.
    void ReadFromMemory(const std::string& content);
  };
} // namespace Velkora
