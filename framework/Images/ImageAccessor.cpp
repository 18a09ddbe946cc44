// A non-owning view of a rectangular pixel array.
#include "Images/ImageAccessor.h"

#include "Core/VelkoraException.h"

#include <cstddef>

namespace Velkora
{
  // Describes pixels owned elsewhere and hands out pointers, sub-views and reinterpretations of
  // them without copying. Every change of geometry goes through Assign, which validates the pitch
  // before it stores anything. The read-only flag is the only barrier against writing: the buffer
  // is kept as a non-const pointer, and the methods that give write access or change the format
  // test the flag first. Derived views inherit that flag, except that GetReadOnlyView always sets
  // it.
  ImageAccessor::ImageAccessor()
      : readOnly_(false), format_(PixelFormat_Grayscale8), width_(0), height_(0), pitch_(0),
        buffer_(nullptr)
  {
  }

  unsigned int ImageAccessor::GetBytesPerPixel() const
  {
    return Velkora::GetBytesPerPixel(format_);
  }

  void* ImageAccessor::GetBuffer() const
  {
    if (readOnly_)
    {
      throw VelkoraException(ErrorCode_ReadOnly, "Trying to write to a read-only image", false);
    }
    return buffer_;
  }

  const void* ImageAccessor::GetConstRow(unsigned int y) const
  {
    // An empty image has no buffer, and an offset must not be added to a null pointer.
    if (buffer_ == nullptr)
    {
      return nullptr;
    }
    // The product is made in size_t, as y x pitch can exceed 32 bits in a large image.
    return buffer_ + static_cast<size_t>(y) * pitch_;
  }

  void* ImageAccessor::GetRow(unsigned int y) const
  {
    if (readOnly_)
    {
      throw VelkoraException(ErrorCode_ReadOnly, "Trying to write to a read-only image", false);
    }
    // Dropping const is allowed here only because the flag was tested above.
    return const_cast<void*>(GetConstRow(y));
  }

  void ImageAccessor::Assign(bool readOnly, PixelFormat format, unsigned int width,
                             unsigned int height, unsigned int pitch, void* buffer)
  {
    // Checked before anything is stored, in 64 bits: a failed assignment must not leave behind
    // a view whose rows overlap, and a huge width must not wrap around to a small row size.
    const uint64_t rowSize = static_cast<uint64_t>(Velkora::GetBytesPerPixel(format)) * width;
    // Padding is accepted, overlap is not: 100 pixels of 2 bytes need a pitch of at least 200. A
    // width of 0 needs 0 bytes, which lets AssignEmpty pass a pitch of 0.
    if (rowSize > pitch)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    readOnly_ = readOnly;
    format_ = format;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    buffer_ = static_cast<uint8_t*>(buffer);
  }

  void ImageAccessor::AssignReadOnly(PixelFormat format, unsigned int width, unsigned int height,
                                     unsigned int pitch, const void* buffer)
  {
    // The const removed here is replaced by the flag, which makes GetBuffer, GetRow and
    // GetWritableView refuse.
    Assign(true, format, width, height, pitch, const_cast<void*>(buffer));
  }

  void ImageAccessor::AssignWritable(PixelFormat format, unsigned int width, unsigned int height,
                                     unsigned int pitch, void* buffer)
  {
    Assign(false, format, width, height, pitch, buffer);
  }

  void ImageAccessor::AssignEmpty(PixelFormat format)
  {
    Assign(false, format, 0, 0, 0, nullptr);
  }

  void ImageAccessor::GetReadOnlyView(ImageAccessor& target) const
  {
    target.AssignReadOnly(format_, width_, height_, pitch_, buffer_);
  }

  void ImageAccessor::GetWritableView(ImageAccessor& target) const
  {
    if (readOnly_)
    {
      throw VelkoraException(ErrorCode_ReadOnly);
    }
    target.AssignWritable(format_, width_, height_, pitch_, buffer_);
  }

  void ImageAccessor::GetRegion(ImageAccessor& target, unsigned int x, unsigned int y,
                                unsigned int width, unsigned int height) const
  {
    // In 64 bits, so that a huge x or width cannot wrap around into the image.
    if (static_cast<uint64_t>(x) + width > width_ || static_cast<uint64_t>(y) + height > height_)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    if (width == 0 || height == 0)
    {
      // An empty region is always writable, even from a read-only view, as it has no pixels to
      // protect.
      target.AssignEmpty(format_);
      return;
    }

    uint8_t* p = nullptr;
    if (buffer_ != nullptr)
    {
      // With a pitch of 16 and 2 bytes per pixel, the region at (2, 3) starts 3 x 16 + 2 x 2 = 52
      // bytes into the buffer.
      p = buffer_ + static_cast<size_t>(y) * pitch_ + static_cast<size_t>(x) * GetBytesPerPixel();
    }
    if (readOnly_)
    {
      // The region keeps the pitch of the whole image, because its rows are still that far apart.
      // Geometry is passed by value, so `target` may be this very view.
      target.AssignReadOnly(format_, width, height, pitch_, p);
    }
    else
    {
      target.AssignWritable(format_, width, height, pitch_, p);
    }
  }

  void ImageAccessor::SetFormat(PixelFormat format)
  {
    if (readOnly_)
    {
      throw VelkoraException(ErrorCode_ReadOnly, "Trying to modify the format of a read-only image",
                             false);
    }
    // Equal pixel sizes keep width, pitch and row size valid, so only the interpretation of the
    // bytes changes.
    if (Velkora::GetBytesPerPixel(format) != GetBytesPerPixel())
    {
      throw VelkoraException(ErrorCode_IncompatibleImageFormat);
    }
    format_ = format;
  }
} // namespace Velkora
