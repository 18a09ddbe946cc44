// Image layout from the tags of a DICOM instance.
#include "DicomFormat/DicomImageInformation.h"

#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <string>

namespace Velkora
{
  namespace
  {
    // Turns the tags of a DicomMap into checked layout fields and picks a pixel format from them.
    // The constructor reads the image tags, then the number of frames, and then calls CheckLayout,
    // which relies on the fields being set. The bytes per value follow from the checked bits.
    // ExtractPixelFormat works on the finished fields and leaves the object unchanged.
    const char* const RT_STRUCTURE_SET_STORAGE = "1.2.840.10008.5.1.4.1.1.481.3";

    // An absent tag, or a value without text or bytes, raises from here, while a text that names
    // no known interpretation becomes PhotometricInterpretation_Unknown, so such an image still
    // gets its size and layout.
    PhotometricInterpretation ReadPhotometricInterpretation(const DicomMap& values)
    {
      std::string text = values.GetValue(DICOM_TAG_PHOTOMETRIC_INTERPRETATION).GetContent();
      Toolbox::ToUpperCase(text);
      try
      {
        return StringToPhotometricInterpretation(text);
      }
      catch (const VelkoraException&)
      {
        return PhotometricInterpretation_Unknown;
      }
    }

    // Columns and Rows must be there and read as numbers: an image of unknown size cannot be
    // decoded into a buffer of the right size.
    uint32_t ReadDimension(const DicomMap& values, const DicomTag& tag)
    {
      uint32_t value;
      // Just the first of several values counts: "512\256" gives 512.
      if (!values.GetValue(tag).ParseFirstUnsignedInteger32(value))
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      return value;
    }

    // An absent tag and an unreadable value both give the default, so a caller that must tell them
    // apart needs its own test, as the constructor has for the number of frames.
    uint32_t ReadOptional(const DicomMap& values, const DicomTag& tag, uint32_t defaultValue)
    {
      uint32_t value;
      return values.ParseUnsignedInteger32(value, tag) ? value : defaultValue;
    }

    // This only logs: the constructor goes on and may still succeed or raise for another reason.
    void WarnIfStructureSet(const DicomMap& values)
    {
      std::string sopClassUid;
      if (values.LookupString(sopClassUid, DICOM_TAG_SOP_CLASS_UID, false) &&
          Toolbox::StripSpaces(sopClassUid) == RT_STRUCTURE_SET_STORAGE)
      {
        LOG(WARNING) << "Velkora::DicomImageInformation() should not be applied to SOP Class UID: "
                     << RT_STRUCTURE_SET_STORAGE;
      }
    }
  } // namespace

  void DicomImageInformation::ReadImageTags(uint32_t& planarConfiguration, const DicomMap& values)
  {
    // The catch below replaces the code of every VelkoraException raised in this block, so the
    // ErrorCode_BadFileFormat thrown here and in ReadDimension reaches the caller as
    // ErrorCode_NotImplemented.
    try
    {
      photometric_ = ReadPhotometricInterpretation(values);
      width_ = ReadDimension(values, DICOM_TAG_COLUMNS);
      height_ = ReadDimension(values, DICOM_TAG_ROWS);

      if (!values.ParseUnsignedInteger32(bitsAllocated_, DICOM_TAG_BITS_ALLOCATED))
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      samplesPerPixel_ = ReadOptional(values, DICOM_TAG_SAMPLES_PER_PIXEL, 1);

      // The order matters: bits allocated is the default for bits stored, which in turn gives the
      // default high bit. With 16 bits allocated and 12 stored, a missing High Bit becomes 11.
      bitsStored_ = ReadOptional(values, DICOM_TAG_BITS_STORED, bitsAllocated_);
      if (bitsStored_ > bitsAllocated_)
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      // Bits Stored 0 is no valid image either, but the pixels may still be read from the bits
      // allocated; the high bit must not wrap around to 2^32 - 1.
      highBit_ = ReadOptional(values, DICOM_TAG_HIGH_BIT, bitsStored_ == 0 ? 0 : bitsStored_ - 1);

      // Any value other than 0 counts as signed.
      isSigned_ = (ReadOptional(values, DICOM_TAG_PIXEL_REPRESENTATION, 0) != 0);

      // With fewer than two samples the tag is not read at all, so an odd value in a grayscale
      // image cannot make CheckLayout refuse it.
      planarConfiguration =
          samplesPerPixel_ >= 2 ? ReadOptional(values, DICOM_TAG_PLANAR_CONFIGURATION, 0) : 0;
    }
    catch (const VelkoraException&)
    {
      throw VelkoraException(ErrorCode_NotImplemented);
    }
  }

  void DicomImageInformation::CheckLayout(uint32_t planarConfiguration) const
  {
    if (bitsAllocated_ != 1 && bitsAllocated_ != 8 && bitsAllocated_ != 16 &&
        bitsAllocated_ != 24 && bitsAllocated_ != 32)
    {
      throw VelkoraException(
          ErrorCode_IncompatibleImageFormat,
          "Image not supported: " + std::to_string(bitsAllocated_) + " bits allocated", false);
    }
    // A missing Number of Frames was set to 1 before this call, so 0 comes from the tag itself.
    if (numberOfFrames_ == 0)
    {
      throw VelkoraException(ErrorCode_IncompatibleImageFormat, "Image not supported (no frames)",
                             false);
    }
    if (planarConfiguration >= 2)
    {
      throw VelkoraException(ErrorCode_IncompatibleImageFormat,
                             "Image not supported: planar configuration is " +
                                 std::to_string(planarConfiguration),
                             false);
    }
    if (samplesPerPixel_ == 0)
    {
      throw VelkoraException(ErrorCode_IncompatibleImageFormat,
                             "Image not supported: samples per pixel is 0", false);
    }
  }

  DicomImageInformation::DicomImageInformation(const DicomMap& values)
  {
    WarnIfStructureSet(values);

    uint32_t planarConfiguration = 0;
    ReadImageTags(planarConfiguration, values);

    numberOfFrames_ = 1;
    // HasTag separates an absent tag, which means one frame, from one that is present but
    // unreadable, which is an error. A null value counts as present and so raises.
    if (values.HasTag(DICOM_TAG_NUMBER_OF_FRAMES) &&
        !values.ParseUnsignedInteger32(numberOfFrames_, DICOM_TAG_NUMBER_OF_FRAMES))
    {
      throw VelkoraException(ErrorCode_NotImplemented);
    }

    CheckLayout(planarConfiguration);

    if (bitsStored_ == 1)
    {
      if (bitsAllocated_ != 1)
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      // Eight one-bit pixels fill a byte, so a width of 512 gives rows of 64 whole bytes, while
      // 513 is refused.
      if (width_ % 8 != 0)
      {
        throw VelkoraException(ErrorCode_BadFileFormat,
                               "Bad number of columns for a black-and-white image", false);
      }
      bytesPerValue_ = 0;
    }
    else
    {
      // The bits allocated decide, not the bits stored: 12 bits stored in 16 allocated take 2
      // bytes.
      bytesPerValue_ = bitsAllocated_ / 8;
    }

    // CheckLayout has refused 2 and above, so this is true for exactly 1.
    isPlanar_ = (planarConfiguration != 0);
  }

  bool DicomImageInformation::ExtractPixelFormat(PixelFormat& format,
                                                 bool ignorePhotometricInterpretation) const
  {
    // The flag ignorePhotometricInterpretation has no part in this test, so a palette image that
    // fits one of the first two rules gets an RGB format with or without it.
    const bool isPalette = (photometric_ == PhotometricInterpretation_Palette);
    // With the flag set, both isMonochrome and isRgb hold, and the number of samples then decides
    // between the grayscale and the RGB rules.
    const bool isMonochrome =
        (photometric_ == PhotometricInterpretation_Monochrome1 ||
         photometric_ == PhotometricInterpretation_Monochrome2 || ignorePhotometricInterpretation);
    const bool isRgb =
        (photometric_ == PhotometricInterpretation_RGB || ignorePhotometricInterpretation);
    const bool oneSample = (samplesPerPixel_ == 1);
    const bool threeSamples = (samplesPerPixel_ == 3);

    // The first rule that holds wins: the 8-bit grayscale rule looks at the bits stored, the
    // wider ones at the bits allocated.
    const struct
    {
      bool holds;
      PixelFormat format;
    } rules[] = {
        {isPalette && bitsStored_ == 8 && oneSample && !isSigned_, PixelFormat_RGB24},
        {isPalette && bitsStored_ == 16 && oneSample && !isSigned_, PixelFormat_RGB48},
        {isMonochrome && bitsStored_ == 8 && oneSample && !isSigned_, PixelFormat_Grayscale8},
        {isMonochrome && bitsAllocated_ == 16 && oneSample && !isSigned_, PixelFormat_Grayscale16},
        {isMonochrome && bitsAllocated_ == 16 && oneSample && isSigned_,
         PixelFormat_SignedGrayscale16},
        {isMonochrome && bitsAllocated_ == 32 && oneSample && !isSigned_, PixelFormat_Grayscale32},
        {isMonochrome && bitsStored_ == 1 && oneSample && !isSigned_, PixelFormat_Grayscale8},
        {isRgb && bitsStored_ == 8 && threeSamples && !isSigned_, PixelFormat_RGB24},
        {isRgb && bitsStored_ == 16 && threeSamples && !isSigned_, PixelFormat_RGB48},
    };

    // An unsigned Monochrome2 image with one sample, 16 bits allocated and 12 stored fails the
    // 8-bit rule and gets Grayscale16; with 8 bits stored it stops earlier, at Grayscale8.
    for (const auto& rule : rules)
    {
      if (rule.holds)
      {
        format = rule.format;
        return true;
      }
    }
    // Signed 8-bit grayscale, for one, fits no rule; `format` is then left as it was.
    return false;
  }
} // namespace Velkora
