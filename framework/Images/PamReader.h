// Decoder of the PAM format of the Netpbm family (8- and 16-bit grayscale and RGB).
#pragma once

#include "Images/ImageAccessor.h"

#include <cstddef>
#include <string>

namespace Velkora
{
  // After a successful ReadFromMemory, a writable view of the decoded pixels, which stay valid
  // while the reader lives and until the next read. A failed read leaves an empty view.
  class PamReader : public ImageAccessor
  {
  private:
    bool enforceAligned_;
    void* alignedImageBuffer_;
    size_t alignedImageBufferSize_;
    std::string content_;

    void ReleaseAlignedBuffer();

    // `content` is the argument of ReadFromMemory in the aligned mode, the stored copy else.
    void ParseContent(const std::string& content);

  public:
    // With `enforceAligned`, the pixels are copied out of the received bytes into a block of
    // their own, whose address comes straight from the allocator (suitably aligned for any
    // sample type); without it they are used in place, wherever the header ended.
    explicit PamReader(bool enforceAligned);

    PamReader(const PamReader&) = delete;
    PamReader& operator=(const PamReader&) = delete;

    ~PamReader() override;

    // ErrorCode_BadFileFormat for malformed content (including a header that lies about the
    // size of the pixels), ErrorCode_NotImplemented for a layout other than 8- or 16-bit
    // GRAYSCALE (depth 1) or RGB (depth 3), ErrorCode_NotEnoughMemory if the aligned copy
    // cannot be allocated. 16-bit samples end up in little-endian order.
    void ReadFromMemory(const std::string& content);
  };
} // namespace Velkora
