#include "VoxelBuffer.h"

#include "Enumerations.h"
#include "Images/ImageProcessing.h"
#include "Logging.h"
#include "VelkoraException.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace VelkoraKrale
{
  namespace
  {
    uint64_t CheckedVolumeBytes(Velkora::PixelFormat format, unsigned int width,
                                unsigned int height, unsigned int depth)
    {
      // Each factor is below 2^32 and the product of the first two below 2^35, so only the
      // last two multiplications can overflow 64 bits; compare before multiplying.
      const uint64_t limit = VoxelBuffer::MAX_BYTES;
      const uint64_t row = uint64_t(width) * Velkora::GetBytesPerPixel(format);
      const uint64_t slice = row * height;
      if ((height != 0 && row > limit / height) || (depth != 0 && slice > limit / depth) ||
          uint64_t(height) * depth > std::numeric_limits<unsigned int>::max())
      {
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_NotEnoughMemory,
            "A volume of " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                std::to_string(depth) + " voxels in " + Velkora::EnumerationToString(format) +
                " exceeds the limit of " + std::to_string(limit >> 20) + " MB",
            false);
      }
      return slice * depth;
    }

    template <typename T>
    void GetMinMax(float& minValue, float& maxValue, const Velkora::ImageAccessor& image)
    {
      T low = std::numeric_limits<T>::max();
      T high = std::numeric_limits<T>::lowest();
      for (unsigned int y = 0; y < image.GetHeight(); y++)
      {
        const T* row = static_cast<const T*>(image.GetConstRow(y));
        for (unsigned int x = 0; x < image.GetWidth(); x++)
        {
          low = std::min(low, row[x]);
          high = std::max(high, row[x]);
        }
      }
      minValue = static_cast<float>(low);
      maxValue = static_cast<float>(high);
    }

    // False for formats without a single value per pixel.
    bool ComputeSliceRange(float& minValue, float& maxValue, const Velkora::ImageAccessor& image)
    {
      if (image.GetWidth() == 0 || image.GetHeight() == 0)
      {
        return false;
      }
      switch (image.GetFormat())
      {
      case Velkora::PixelFormat_Grayscale8:
        GetMinMax<uint8_t>(minValue, maxValue, image);
        return true;
      case Velkora::PixelFormat_Grayscale16:
        GetMinMax<uint16_t>(minValue, maxValue, image);
        return true;
      case Velkora::PixelFormat_SignedGrayscale16:
        GetMinMax<int16_t>(minValue, maxValue, image);
        return true;
      case Velkora::PixelFormat_Grayscale32:
        GetMinMax<uint32_t>(minValue, maxValue, image);
        return true;
      case Velkora::PixelFormat_Float32:
        Velkora::GetMinMaxFloatValue(minValue, maxValue, image);
        return true;
      default:
        return false;
      }
    }
  } // namespace

  VoxelBuffer::VoxelBuffer(Velkora::PixelFormat format, unsigned int width, unsigned int height,
                           unsigned int depth, bool computeRange)
      : format_(format), width_(width), height_(height), depth_(depth), computeRange_(computeRange),
        hasRange_(false), minValue_(0), maxValue_(0)
  {
    const uint64_t bytes = CheckedVolumeBytes(format, width, height, depth);
    image_ = std::make_unique<Velkora::Image>(format, width, height * depth);
    LOG(TRACE) << "Created a 3D image of size " << width << "x" << height << "x" << depth << " in "
               << Velkora::EnumerationToString(format) << " (" << bytes / (1024 * 1024) << "MB)";
  }

  void VoxelBuffer::ExtendRange(float minValue, float maxValue)
  {
    if (hasRange_)
    {
      minValue_ = std::min(minValue_, minValue);
      maxValue_ = std::max(maxValue_, maxValue);
    }
    else
    {
      hasRange_ = true;
      minValue_ = minValue;
      maxValue_ = maxValue;
    }
  }

  bool VoxelBuffer::GetRange(float& minValue, float& maxValue) const
  {
    minValue = minValue_;
    maxValue = maxValue_;
    return hasRange_;
  }

  void VoxelBuffer::Clear()
  {
    const size_t rowBytes = size_t(width_) * Velkora::GetBytesPerPixel(format_);
    for (unsigned int y = 0; y < image_->GetHeight(); y++)
    {
      memset(image_->GetRow(y), 0, rowBytes);
    }
  }

  void VoxelBuffer::GetAxialSliceAccessor(Velkora::ImageAccessor& target, unsigned int z,
                                          bool readOnly) const
  {
    if (z >= depth_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    image_->GetRegion(target, 0, height_ * (depth_ - 1 - z), width_, height_);
    if (readOnly)
    {
      target.AssignReadOnly(format_, width_, height_, target.GetPitch(), target.GetConstBuffer());
    }
  }

  void VoxelBuffer::GetCoronalSliceAccessor(Velkora::ImageAccessor& target, unsigned int y,
                                            bool readOnly) const
  {
    if (y >= height_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    const unsigned int pitch = image_->GetPitch() * height_;
    void* start = image_->GetRow(y);
    if (readOnly)
    {
      target.AssignReadOnly(format_, width_, depth_, pitch, start);
    }
    else
    {
      target.AssignWritable(format_, width_, depth_, pitch, start);
    }
  }

  std::unique_ptr<Velkora::Image> VoxelBuffer::ExtractSagittalSlice(unsigned int x) const
  {
    if (x >= width_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    auto result = std::make_unique<Velkora::Image>(format_, height_, depth_);
    const unsigned int bytesPerPixel = Velkora::GetBytesPerPixel(format_);
    const size_t pitch = image_->GetPitch();
    const uint8_t* column =
        static_cast<const uint8_t*>(image_->GetConstBuffer()) + size_t(x) * bytesPerPixel;
    for (unsigned int k = 0; k < depth_; k++)
    {
      uint8_t* target = static_cast<uint8_t*>(result->GetRow(k));
      const uint8_t* source = column + size_t(k) * height_ * pitch;
      for (unsigned int j = 0; j < height_; j++, target += bytesPerPixel, source += pitch)
      {
        memcpy(target, source, bytesPerPixel);
      }
    }
    return result;
  }

  VoxelBuffer::SliceReader::SliceReader(const VoxelBuffer& buffer, unsigned int projection,
                                        unsigned int index)
  {
    switch (projection)
    {
    case 0:
      buffer.GetAxialSliceAccessor(accessor_, index, true);
      break;
    case 1:
      buffer.GetCoronalSliceAccessor(accessor_, index, true);
      break;
    case 2:
      sagittal_ = buffer.ExtractSagittalSlice(index);
      sagittal_->GetReadOnlyView(accessor_);
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  VoxelBuffer::SliceWriter::SliceWriter(VoxelBuffer& buffer, unsigned int z) : buffer_(buffer)
  {
    buffer.GetAxialSliceAccessor(accessor_, z, false);
  }

  VoxelBuffer::SliceWriter::~SliceWriter()
  {
    float minValue, maxValue;
    if (buffer_.computeRange_ && ComputeSliceRange(minValue, maxValue, accessor_))
    {
      buffer_.ExtendRange(minValue, maxValue);
    }
  }
} // namespace VelkoraKrale
