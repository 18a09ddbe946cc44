// The pixel data of one instance, uncompressed, with its layout: raw frames and decoded sample
// values.
#pragma once

#include <cstdint>
#include <string>

class DcmDataset;

namespace KraleDevServer
{
  class PixelDataReader
  {
  public:
    // Decompresses the data set in place when its transfer syntax is compressed and DCMTK has the
    // codec. Throws HttpError 415 when there are no pixels, when they cannot be decompressed, when
    // their layout is not one of 8, 16 or 32 bits allocated with 1 or 3 samples per pixel, or when
    // the pixel data is shorter than all the frames its layout declares: every frame that the
    // reader then reports is there, in full.
    explicit PixelDataReader(DcmDataset& dataset);

    unsigned int GetWidth() const { return width_; }
    unsigned int GetHeight() const { return height_; }
    unsigned int GetFrameCount() const { return frames_; }
    unsigned int GetSamplesPerPixel() const { return samples_; }
    unsigned int GetBitsAllocated() const { return bitsAllocated_; }
    unsigned int GetBitsStored() const { return bitsStored_; }
    bool IsSigned() const { return signed_; }
    bool IsPlanar() const { return planar_; }
    const std::string& GetPhotometric() const { return photometric_; }

    // Bytes of one frame: width x height x samples x bits allocated / 8.
    size_t GetFrameSize() const;

    // All frames one after the other, values little-endian, without the padding byte of an odd
    // length.
    std::string GetAllFrames() const;

    // The stored value of one sample: masked to the bits stored and sign-extended for signed
    // pixels. `frame` and `pixel` are 0-based, `sample` from 0 to samples - 1. No range check.
    int64_t GetSample(unsigned int frame, size_t pixel, unsigned int sample) const;

    // Smallest and largest stored value of a frame (all samples).
    void GetRange(int64_t& minimum, int64_t& maximum, unsigned int frame) const;

  private:
    unsigned int width_ = 0;
    unsigned int height_ = 0;
    unsigned int frames_ = 1;
    unsigned int samples_ = 1;
    unsigned int bitsAllocated_ = 0;
    unsigned int bitsStored_ = 0;
    unsigned int highBit_ = 0;
    bool signed_ = false;
    bool planar_ = false;
    std::string photometric_;
    const uint8_t* bytes_ = nullptr; // owned by the data set or littleEndian_, little-endian
    size_t length_ = 0;
    std::string littleEndian_; // 32-bit values of a big-endian file, reordered
  };
} // namespace KraleDevServer
