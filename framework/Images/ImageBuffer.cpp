// The owner of one pixel block.
#include "Images/ImageBuffer.h"

#include "Core/VelkoraException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace Velkora
{
  namespace
  {
    [[noreturn]] void ThrowNotEnoughMemory(unsigned int width, unsigned int height)
    {
      throw VelkoraException(ErrorCode_NotEnoughMemory,
                             "Failed to allocate an image buffer of size " + std::to_string(width) +
                                 "x" + std::to_string(height),
                             false);
    }
  } // namespace

  ImageBuffer::ImageBuffer()
      : changed_(false), format_(PixelFormat_Grayscale8), width_(0), height_(0), pitch_(0),
        buffer_(nullptr)
  {
  }

  ImageBuffer::ImageBuffer(PixelFormat format, unsigned int width, unsigned int height)
      : changed_(true), format_(format), width_(width), height_(height), pitch_(0), buffer_(nullptr)
  {
    Allocate();
  }

  ImageBuffer::~ImageBuffer()
  {
    Deallocate();
  }

  void ImageBuffer::Deallocate()
  {
    free(buffer_);
    buffer_ = nullptr;
    pitch_ = 0;
    changed_ = true;
  }

  void ImageBuffer::Allocate()
  {
    Deallocate();

    // In 64 bits: width x bytes per pixel and pitch x height easily exceed 32 bits (and the
    // address space of WebAssembly), and a wrapped-around product would allocate a block far
    // smaller than the rows later written into it.
    const uint64_t pitch = static_cast<uint64_t>(Velkora::GetBytesPerPixel(format_)) * width_;
    const uint64_t size = pitch * height_;
    // No object may exceed PTRDIFF_MAX bytes: larger blocks are refused without asking.
    if (pitch > std::numeric_limits<unsigned int>::max() ||
        size > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max()))
    {
      ThrowNotEnoughMemory(width_, height_);
    }

    if (size != 0)
    {
      buffer_ = malloc(static_cast<size_t>(size));
      if (buffer_ == nullptr)
      {
        ThrowNotEnoughMemory(width_, height_);
      }
    }

    pitch_ = static_cast<unsigned int>(pitch);
    changed_ = false;
  }

  void ImageBuffer::SetFormat(PixelFormat format)
  {
    if (format != format_)
    {
      changed_ = true;
      format_ = format;
    }
  }

  void ImageBuffer::SetWidth(unsigned int width)
  {
    if (width != width_)
    {
      changed_ = true;
      width_ = width;
    }
  }

  void ImageBuffer::SetHeight(unsigned int height)
  {
    if (height != height_)
    {
      changed_ = true;
      height_ = height;
    }
  }

  void ImageBuffer::GetReadOnlyAccessor(ImageAccessor& target)
  {
    if (changed_)
    {
      Allocate();
    }
    target.AssignReadOnly(format_, width_, height_, pitch_, buffer_);
  }

  void ImageBuffer::GetWritableAccessor(ImageAccessor& target)
  {
    if (changed_)
    {
      Allocate();
    }
    target.AssignWritable(format_, width_, height_, pitch_, buffer_);
  }
} // namespace Velkora
