// The size and sample layout of a DICOM image, read from its tags, and the pixel format that
// can hold its decoded frames.
#pragma once

#include "Core/Enumerations.h"
#include "DicomFormat/DicomMap.h"

#include <cstdint>

namespace Velkora
{
  class DicomImageInformation
  {
  private:
    uint32_t width_;
    uint32_t height_;
    uint32_t samplesPerPixel_;
    uint32_t numberOfFrames_;
    bool isPlanar_;
    bool isSigned_;
    uint32_t bytesPerValue_;
    uint32_t bitsAllocated_;
    uint32_t bitsStored_;
    uint32_t highBit_;
    PhotometricInterpretation photometric_;

    // The image module's tags; any failure becomes ErrorCode_NotImplemented.
    void ReadImageTags(uint32_t& planarConfiguration, const DicomMap& values);

    void CheckLayout(uint32_t planarConfiguration) const;

  public:
    // Raises ErrorCode_NotImplemented when Photometric Interpretation, Columns, Rows or Bits
    // Allocated is missing or unreadable, or Number of Frames is unreadable;
    // ErrorCode_IncompatibleImageFormat for a layout the framework cannot decode (bits
    // allocated other than 1, 8, 16, 24 or 32, no frames, planar configuration above 1, no
    // sample); ErrorCode_BadFileFormat for a one-bit image with more bits allocated or a width
    // that is not a multiple of 8.
    explicit DicomImageInformation(const DicomMap& values);

    uint32_t GetWidth() const { return width_; }

    uint32_t GetHeight() const { return height_; }

    uint32_t GetChannelCount() const { return samplesPerPixel_; }

    uint32_t GetNumberOfFrames() const { return numberOfFrames_; }

    bool IsPlanar() const { return isPlanar_; }

    bool IsSigned() const { return isSigned_; }

    // 0 for a one-bit (black-and-white) image.
    uint32_t GetBytesPerValue() const { return bytesPerValue_; }

    uint32_t GetBitsAllocated() const { return bitsAllocated_; }

    uint32_t GetBitsStored() const { return bitsStored_; }

    uint32_t GetHighBit() const { return highBit_; }

    PhotometricInterpretation GetPhotometricInterpretation() const { return photometric_; }

    // The format of the decoded pixels: RGB24 or RGB48 for palette and colour images, a
    // grayscale format for monochrome ones. With `ignorePhotometricInterpretation`, one sample
    // is read as grayscale and three as RGB whatever the interpretation says. False if no
    // format fits.
    bool ExtractPixelFormat(PixelFormat& format, bool ignorePhotometricInterpretation) const;
  };
} // namespace Velkora
