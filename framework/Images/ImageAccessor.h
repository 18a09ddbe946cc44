// A non-owning view of a rectangular pixel array: format, size, pitch and a read-only flag.
#pragma once

#include "Core/Enumerations.h"

#include <cstdint>

namespace Velkora
{
  // The pixels belong to whoever created them (an Image, a reader, a volume), which must outlive
  // every view. Copies are cheap and share the pixels.
  class ImageAccessor
  {
  private:
    bool readOnly_;
    PixelFormat format_;
    unsigned int width_;
    unsigned int height_;
    unsigned int pitch_;
    uint8_t* buffer_;

    void Assign(bool readOnly, PixelFormat format, unsigned int width, unsigned int height,
                unsigned int pitch, void* buffer);

  public:
    // Writable, 8-bit grayscale, 0 x 0, pitch 0, null buffer.
    ImageAccessor();

    virtual ~ImageAccessor() = default;

    PixelFormat GetFormat() const { return format_; }

    unsigned int GetWidth() const { return width_; }

    unsigned int GetHeight() const { return height_; }

    // Bytes from the start of one row to the start of the next (rows may end with padding).
    unsigned int GetPitch() const { return pitch_; }

    bool IsReadOnly() const { return readOnly_; }

    unsigned int GetBytesPerPixel() const;

    const void* GetConstBuffer() const { return buffer_; }

    // ErrorCode_ReadOnly on a read-only view.
    void* GetBuffer() const;

    // `y` is 0-based and not checked; null when the buffer is null.
    const void* GetConstRow(unsigned int y) const;

    // As GetConstRow, but ErrorCode_ReadOnly on a read-only view.
    void* GetRow(unsigned int y) const;

    // ErrorCode_ParameterOutOfRange (and the view left unchanged) if `pitch` is smaller than
    // width x bytes per pixel. The caller keeps `buffer` alive while the view is used.
    void AssignReadOnly(PixelFormat format, unsigned int width, unsigned int height,
                        unsigned int pitch, const void* buffer);

    void AssignWritable(PixelFormat format, unsigned int width, unsigned int height,
                        unsigned int pitch, void* buffer);

    // 0 x 0, pitch 0, null buffer, writable.
    void AssignEmpty(PixelFormat format);

    void GetReadOnlyView(ImageAccessor& target) const;

    // ErrorCode_ReadOnly on a read-only view.
    void GetWritableView(ImageAccessor& target) const;

    // The w x h rectangle whose top-left corner is (x, y), as a view of the same pixels with the
    // same read-only flag; an empty view of this format if w or h is 0.
    // ErrorCode_ParameterOutOfRange if the rectangle leaves the image.
    void GetRegion(ImageAccessor& target, unsigned int x, unsigned int y, unsigned int width,
                   unsigned int height) const;

    // Reinterprets the pixels (e.g. unsigned as signed 16-bit): ErrorCode_ReadOnly on a
    // read-only view, ErrorCode_IncompatibleImageFormat if the pixel size differs.
    void SetFormat(PixelFormat format);
  };
} // namespace Velkora
