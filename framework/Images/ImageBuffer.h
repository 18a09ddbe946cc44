// The owner of one pixel block, (re)allocated lazily when its geometry has changed.
#pragma once

#include "Images/ImageAccessor.h"

namespace Velkora
{
  class ImageBuffer
  {
  private:
    bool changed_;
    PixelFormat format_;
    unsigned int width_;
    unsigned int height_;
    unsigned int pitch_;
    void* buffer_;

    void Allocate();

    void Deallocate();

  public:
    // 8-bit grayscale, 0 x 0.
    ImageBuffer();

    ImageBuffer(PixelFormat format, unsigned int width, unsigned int height);

    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    ~ImageBuffer();

    PixelFormat GetFormat() const { return format_; }

    unsigned int GetWidth() const { return width_; }

    unsigned int GetHeight() const { return height_; }

    // The next view request reallocates the pixels (uninitialised) with the minimal pitch.
    void SetFormat(PixelFormat format);

    void SetWidth(unsigned int width);

    void SetHeight(unsigned int height);

    // Both allocate first if the geometry changed: ErrorCode_NotEnoughMemory, with the details
    // "Failed to allocate an image buffer of size <W>x<H>", if the block cannot be had (which
    // includes a size that this platform cannot even address).
    void GetReadOnlyAccessor(ImageAccessor& target);

    void GetWritableAccessor(ImageAccessor& target);
  };
} // namespace Velkora
