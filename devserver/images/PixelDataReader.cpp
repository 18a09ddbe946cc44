// The pixel data of one instance, uncompressed, with its layout: raw frames and decoded sample
// values.
#include "images/PixelDataReader.h"

#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstdlib>
#include <limits>
#include <utility>

namespace KraleDevServer
{
  namespace
  {
    // Shortens the throw statements below; it builds the 415 error and leaves throwing to the
    // caller.
    HttpError Unsupported(const std::string& details)
    {
      return HttpError::UnsupportedMediaType(details);
    }

    // Reads a 16-bit attribute. An absent or unreadable one raises 415 when it is required and
    // otherwise gives the fallback.
    unsigned int ReadUnsigned(DcmDataset& dataset, const DcmTagKey& tag, unsigned int fallback,
                              bool required)
    {
      Uint16 value = 0;
      if (dataset.findAndGetUint16(tag, value).good())
        return value;
      if (required)
        throw Unsupported("Missing or unreadable " + std::string(DcmTag(tag).getTagName()));
      return fallback;
    }

    // Number of Frames is an integer string, padded with spaces; anything else is refused rather
    // than read as a prefix.
    unsigned int ParseFrameCount(const std::string& text)
    {
      const size_t first = text.find_first_not_of(' ');
      const size_t last = text.find_last_not_of(' ');
      const std::string digits =
          (first == std::string::npos) ? std::string() : text.substr(first, last - first + 1);
      // Ten digits always fit unsigned long long, so strtoull cannot overflow and the comparison
      // below sees the true number: 9999999999 is refused, not wrapped.
      if (digits.empty() || digits.size() > 10 ||
          digits.find_first_not_of("0123456789") != std::string::npos)
        throw Unsupported("Bad number of frames: " + text);
      const unsigned long long count = std::strtoull(digits.c_str(), nullptr, 10);
      if (count == 0 || count > std::numeric_limits<unsigned int>::max())
        throw Unsupported("Bad number of frames: " + text);
      return static_cast<unsigned int>(count);
    }
  } // namespace

  // Once this has succeeded, the layout fields are consistent and the bytes cover all frames,
  // which is what GetSample relies on. The reader may point into the data set, so the data set
  // must outlive it and keep its pixel data unchanged.
  PixelDataReader::PixelDataReader(DcmDataset& dataset)
  {
    if (!dataset.tagExists(DCM_PixelData))
      throw Unsupported("This instance has no pixel data");

    width_ = ReadUnsigned(dataset, DCM_Columns, 0, true);
    height_ = ReadUnsigned(dataset, DCM_Rows, 0, true);
    bitsAllocated_ = ReadUnsigned(dataset, DCM_BitsAllocated, 0, true);
    // The order of these reads matters: bits stored falls back on bits allocated, and the high bit
    // on bits stored. With only 16 bits allocated given, the result is 16 stored and high bit 15.
    bitsStored_ = ReadUnsigned(dataset, DCM_BitsStored, bitsAllocated_, false);
    highBit_ = ReadUnsigned(dataset, DCM_HighBit, bitsStored_ - 1, false);
    samples_ = ReadUnsigned(dataset, DCM_SamplesPerPixel, 1, false);
    signed_ = ReadUnsigned(dataset, DCM_PixelRepresentation, 0, false) != 0;
    // Planar layout has no meaning for a single sample, so the attribute is ignored there.
    planar_ = samples_ > 1 && ReadUnsigned(dataset, DCM_PlanarConfiguration, 0, false) != 0;

    OFString frames;
    // Without the attribute, or with an empty one, frames_ keeps its initial value.
    if (dataset.findAndGetOFString(DCM_NumberOfFrames, frames).good() && !frames.empty())
      frames_ = ParseFrameCount(frames.c_str());

    if (width_ == 0 || height_ == 0)
      throw Unsupported("Empty image");
    if (bitsAllocated_ != 8 && bitsAllocated_ != 16 && bitsAllocated_ != 32)
      throw Unsupported("Image not supported: " + std::to_string(bitsAllocated_) +
                        " bits allocated");
    // The last condition keeps the shift in GetSample from going below zero. 12 bits stored with
    // high bit 11 or 15 pass, high bit 10 does not. Zero bits stored is refused first, which also
    // covers the fallback high bit having wrapped around.
    if (bitsStored_ == 0 || bitsStored_ > bitsAllocated_ || highBit_ >= bitsAllocated_ ||
        highBit_ + 1 < bitsStored_)
      throw Unsupported("Inconsistent bits stored and high bit");
    if (samples_ != 1 && samples_ != 3)
      throw Unsupported("Image not supported: " + std::to_string(samples_) + " samples per pixel");

    OFString photometric;
    // The result is not checked: a missing value leaves the text empty, which RenderColor refuses
    // and CheckGrayscale lets pass.
    dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
    photometric_ = photometric.c_str();

    // Decompression happens in the data set itself; an uncompressed one is left as it is.
    if (DcmXfer(dataset.getOriginalXfer()).isEncapsulated())
    {
      // The decoders have to be registered before chooseRepresentation can use them.
      DicomFileLoader::RegisterCodecs();
      if (dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad() ||
          !dataset.canWriteXfer(EXS_LittleEndianExplicit))
        throw Unsupported("Cannot decompress the transfer syntax " +
                          std::string(DcmXfer(dataset.getOriginalXfer()).getXferID()));
      // The decoder may have turned YCbCr into RGB and says so in the data set.
      photometric.clear();
      dataset.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
      photometric_ = photometric.c_str();
      // Read again because the decoder may also have rearranged the samples; the earlier value
      // described the compressed data set.
      planar_ = samples_ > 1 && ReadUnsigned(dataset, DCM_PlanarConfiguration, 0, false) != 0;
    }

    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr)
      throw Unsupported("This instance has no pixel data");

    // DCMTK keeps OW values in the host's byte order, which is little-endian here.
    if (element->getVR() == EVR_OW)
    {
      // The accessor has to match the element's VR. bytes_ is set only when the values could be
      // fetched, and the null test below catches the rest.
      Uint16* words = nullptr;
      if (element->getUint16Array(words).good())
        bytes_ = reinterpret_cast<const uint8_t*>(words);
    }
    else
    {
      Uint8* data = nullptr;
      if (element->getUint8Array(data).good())
        bytes_ = data;
    }
    length_ = element->getLength();
    // Rows, columns and frames come from the file: their product is checked, so that a crafted
    // file cannot wrap it below the length it has and make every later read run off the end.
    size_t needed = 0;
    if (bytes_ == nullptr || __builtin_mul_overflow(GetFrameSize(), size_t(frames_), &needed) ||
        length_ < needed)
      throw Unsupported("The pixel data holds " + std::to_string(length_) +
                        " bytes, fewer than its " + std::to_string(frames_) + " frames of " +
                        std::to_string(height_) + " x " + std::to_string(width_) + " x " +
                        std::to_string(samples_) + " samples of " + std::to_string(bitsAllocated_) +
                        " bits need");

    // DCMTK swaps the 16-bit words of a big-endian file only: a 32-bit value then still has its
    // high word first.
    if (bitsAllocated_ == 32 && element->getVR() == EVR_OW &&
        DcmXfer(dataset.getOriginalXfer()).getByteOrder() == EBO_BigEndian)
    {
      // Works on a copy, leaving the data set as it was. The product was checked above, and
      // padding after the last frame is left out.
      littleEndian_.assign(reinterpret_cast<const char*>(bytes_), GetFrameSize() * frames_);
      for (size_t i = 0; i + 3 < littleEndian_.size(); i += 4)
      {
        // Bytes 01 02 03 04 of a big-endian value arrive as 02 01 04 03 after the word swap;
        // exchanging the two words gives 04 03 02 01, the little-endian order GetSample expects.
        std::swap(littleEndian_[i], littleEndian_[i + 2]);
        std::swap(littleEndian_[i + 1], littleEndian_[i + 3]);
      }
      // From here on bytes_ points into the reader's own string, so that string must not be
      // changed any more.
      bytes_ = reinterpret_cast<const uint8_t*>(littleEndian_.data());
      length_ = littleEndian_.size();
    }
  }

  // In bytes, over all samples: 512 x 512 with one 16-bit sample is 524288. The first cast makes
  // the whole product size_t arithmetic.
  size_t PixelDataReader::GetFrameSize() const
  {
    return static_cast<size_t>(width_) * height_ * samples_ * (bitsAllocated_ / 8);
  }

  // Returns a copy cut to the exact size of the frames, without a trailing pad byte.
  std::string PixelDataReader::GetAllFrames() const
  {
    return std::string(reinterpret_cast<const char*>(bytes_), GetFrameSize() * frames_);
  }

  // Checks no index, so the caller must keep frame, pixel and sample within the image. The pixel
  // index runs row by row from 0.
  int64_t PixelDataReader::GetSample(unsigned int frame, size_t pixel, unsigned int sample) const
  {
    const size_t pixels = static_cast<size_t>(width_) * height_;
    // Planar frames hold all of one sample before the next. In a 2 x 2 RGB frame, sample 1 of
    // pixel 2 is at index 6 when planar and at 7 when interleaved.
    const size_t index = planar_ ? (sample * pixels + pixel) : (pixel * samples_ + sample);
    const size_t bytesPerSample = bitsAllocated_ / 8;
    const uint8_t* p = bytes_ + frame * GetFrameSize() + index * bytesPerSample;

    uint64_t raw = 0;
    // Puts the value together byte by byte, lowest first, so neither alignment nor the host's byte
    // order plays a part.
    for (size_t k = 0; k < bytesPerSample; k++)
      raw |= static_cast<uint64_t>(p[k]) << (8 * k);

    const unsigned int shift = highBit_ + 1 - bitsStored_;
    // Drops the bits outside the stored ones, which may hold something other than the value. The
    // 64-bit constant keeps the shift valid for 32 bits stored.
    raw = (raw >> shift) & ((uint64_t(1) << bitsStored_) - 1);
    // Sign extension by hand: with 12 bits stored, 0xfff has bit 11 set and becomes 4095 - 4096 =
    // -1, while 0x7ff stays 2047.
    if (signed_ && (raw & (uint64_t(1) << (bitsStored_ - 1))))
      return static_cast<int64_t>(raw) - (int64_t(1) << bitsStored_);
    return static_cast<int64_t>(raw);
  }

  // Scans every sample of the one frame, for colour across all channels together. Starting from
  // the first sample is possible because the constructor refuses empty images; a flat frame
  // returns minimum equal to maximum, which callers must handle before dividing.
  void PixelDataReader::GetRange(int64_t& minimum, int64_t& maximum, unsigned int frame) const
  {
    const size_t pixels = static_cast<size_t>(width_) * height_;
    minimum = GetSample(frame, 0, 0);
    maximum = minimum;
    for (size_t p = 0; p < pixels; p++)
    {
      for (unsigned int s = 0; s < samples_; s++)
      {
        const int64_t value = GetSample(frame, p, s);
        if (value < minimum)
          minimum = value;
        if (value > maximum)
          maximum = value;
      }
    }
  }
} // namespace KraleDevServer
