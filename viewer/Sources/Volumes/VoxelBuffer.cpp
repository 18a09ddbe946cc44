#include "Volumes/VoxelBuffer.h"

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"
#include "Images/ImageProcessing.h"
#include "Logging/Logging.h"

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
      // Dividing the limit avoids a product that could wrap; if slice itself has wrapped, the
      // first test has already rejected the size. The last test guards the stacked image's row
      // count: 65536 x 65536 would be 2^32 rows and wrap to 0 in the constructor, and with a width
      // of 0 the byte tests would not notice.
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
      // Starting from the opposite extremes lets the first pixel set both bounds. An image without
      // pixels would return these extremes, which is why ComputeSliceRange turns it away first.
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
      // A float holds integers exactly only up to 2^24, so a 32-bit value of 16777217 comes out as
      // 16777216.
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
                           unsigned int depth, bool computeRange, uint64_t maxBytesWithSagittalCopy)
      : format_(format), width_(width), height_(height), depth_(depth), computeRange_(computeRange),
        hasRange_(false), minValue_(0), maxValue_(0)
  {
    const uint64_t bytes = CheckedVolumeBytes(format, width, height, depth);
    image_ = std::make_unique<Velkora::Image>(format, width, height * depth);
    const unsigned int bytesPerPixel = Velkora::GetBytesPerPixel(format);
    // The copy doubles the memory, hence the cap. The voxel sizes listed here must match the cases
    // of UpdateSagittal: a size allowed here but absent there would give a copy that is read
    // without ever being filled.
    if (bytes <= maxBytesWithSagittalCopy &&
        (bytesPerPixel <= 4 || bytesPerPixel == 6 || bytesPerPixel == 8))
    {
      // One block of depth rows per x, each row holding the height voxels along y; the slice of a
      // given x starts at row x * depth.
      sagittal_ = std::make_unique<Velkora::Image>(format, height, width * depth);
    }
    LOG(TRACE) << "Created a 3D image of size " << width << "x" << height << "x" << depth << " in "
               << Velkora::EnumerationToString(format) << " (" << bytes / (1024 * 1024) << "MB)";
  }

  void VoxelBuffer::ExtendRange(float minValue, float maxValue)
  {
    // The first slice sets the bounds outright, as merging 100..200 with the initial zeros would
    // give 0..200. After that the range only widens: rewriting a slice with smaller values does
    // not shrink it.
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
    // Both outputs are written even when the result is false; they are then 0 and 0.
    minValue = minValue_;
    maxValue = maxValue_;
    return hasRange_;
  }

  void VoxelBuffer::Clear()
  {
    // Rows are cleared one at a time by their pixel bytes, which leaves out padding between rows.
    // The second pointer is null when no sagittal copy is kept.
    for (Velkora::Image* image : {image_.get(), sagittal_.get()})
    {
      if (image != nullptr)
      {
        // A volume without voxels has no buffer to clear, which memset may not be handed.
        const size_t rowBytes = size_t(image->GetWidth()) * image->GetBytesPerPixel();
        for (unsigned int y = 0; rowBytes > 0 && y < image->GetHeight(); y++)
        {
          memset(image->GetRow(y), 0, rowBytes);
        }
      }
    }
  }

  void VoxelBuffer::GetAxialSliceAccessor(Velkora::ImageAccessor& target, unsigned int z) const
  {
    // Checked first because depth_ - 1 - z is unsigned and would wrap for a z beyond the last
    // slice.
    if (z >= depth_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    Velkora::ImageAccessor view;
    // With a height of 512 and a depth of 100, z = 0 starts at row 512 * 99 = 50688 and z = 99 at
    // row 0.
    image_->GetRegion(view, 0, height_ * (depth_ - 1 - z), width_, height_);
    view.GetReadOnlyView(target);
  }

  void VoxelBuffer::GetCoronalSliceAccessor(Velkora::ImageAccessor& target, unsigned int y) const
  {
    if (y >= height_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    // A pitch of height_ rows makes each step down the view jump a whole slice: with a height of
    // 512 and y = 10 it reads rows 10, 522, 1034 and so on. The top row therefore belongs to the
    // highest z.
    target.AssignReadOnly(format_, width_, depth_, image_->GetPitch() * height_,
                          image_->GetConstRow(y));
  }

  // Requires the sagittal copy and x below width_; neither is checked here, and both callers test
  // them beforehand.
  void VoxelBuffer::GetSagittalSliceAccessor(Velkora::ImageAccessor& target, unsigned int x) const
  {
    Velkora::ImageAccessor view;
    sagittal_->GetRegion(view, 0, x * depth_, height_, depth_);
    view.GetReadOnlyView(target);
  }

  std::unique_ptr<Velkora::Image> VoxelBuffer::ExtractSagittalSlice(unsigned int x) const
  {
    if (x >= width_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    auto result = std::make_unique<Velkora::Image>(format_, height_, depth_);
    if (sagittal_ != nullptr)
    {
      Velkora::ImageAccessor source;
      GetSagittalSliceAccessor(source, x);
      Velkora::CopyImage(*result, source);
      return result;
    }

    // One voxel per image row: the slow path of volumes too large to be held twice.
    const unsigned int bytesPerPixel = Velkora::GetBytesPerPixel(format_);
    const size_t pitch = image_->GetPitch();
    const uint8_t* column =
        static_cast<const uint8_t*>(image_->GetConstBuffer()) + size_t(x) * bytesPerPixel;
    for (unsigned int k = 0; k < depth_; k++)
    {
      uint8_t* target = static_cast<uint8_t*>(result->GetRow(k));
      // Block k of the stack becomes row k of the result, the same reversed z order as in the
      // stored copy, so both paths give the same picture.
      const uint8_t* source = column + size_t(k) * height_ * pitch;
      for (unsigned int j = 0; j < height_; j++, target += bytesPerPixel, source += pitch)
      {
        memcpy(target, source, bytesPerPixel);
      }
    }
    return result;
  }

  namespace
  {
    // Column x of `slice` goes to row (x * rowStep + rowOffset) of `target`, in square tiles so
    // that both the reads and the writes stay within a few cache lines at a time.
    template <size_t BYTES>
    void TransposeInto(Velkora::ImageAccessor& target, const Velkora::ImageAccessor& slice,
                       unsigned int rowStep, unsigned int rowOffset)
    {
      const unsigned int TILE = 32;
      const unsigned int width = slice.GetWidth();
      const unsigned int height = slice.GetHeight();
      for (unsigned int y0 = 0; y0 < height; y0 += TILE)
      {
        // The last tile is cut at the edge: a height of 70 gives rows 0 to 31, 32 to 63 and 64 to
        // 69.
        const unsigned int y1 = std::min(height, y0 + TILE);
        for (unsigned int x0 = 0; x0 < width; x0 += TILE)
        {
          const unsigned int x1 = std::min(width, x0 + TILE);
          for (unsigned int x = x0; x < x1; x++)
          {
            // Within the tile, pixel (x, y) of the slice becomes pixel y of this row. With a
            // rowStep of 100 and a rowOffset of 99, pixel (3, 7) lands in row 399 at position 7.
            uint8_t* row = static_cast<uint8_t*>(target.GetRow(x * rowStep + rowOffset));
            for (unsigned int y = y0; y < y1; y++)
            {
              const uint8_t* source = static_cast<const uint8_t*>(slice.GetConstRow(y));
              memcpy(row + size_t(y) * BYTES, source + size_t(x) * BYTES, BYTES);
            }
          }
        }
      }
    }
  } // namespace

  void VoxelBuffer::UpdateSagittal(const Velkora::ImageAccessor& slice, unsigned int z)
  {
    // The same reversal as in image_, so each axial slice fills one row in every block of the
    // copy: row 0 of a block for the highest z, row depth_ - 1 for z = 0.
    const unsigned int stored = depth_ - 1 - z;
    switch (Velkora::GetBytesPerPixel(format_))
    {
    case 1:
      TransposeInto<1>(*sagittal_, slice, depth_, stored);
      break;
    case 2:
      TransposeInto<2>(*sagittal_, slice, depth_, stored);
      break;
    case 3:
      TransposeInto<3>(*sagittal_, slice, depth_, stored);
      break;
    case 4:
      TransposeInto<4>(*sagittal_, slice, depth_, stored);
      break;
    case 6:
      TransposeInto<6>(*sagittal_, slice, depth_, stored);
      break;
    case 8:
      TransposeInto<8>(*sagittal_, slice, depth_, stored);
      break;
    default:
      break; // no copy is made for other sizes (constructor)
    }
  }

  VoxelBuffer::SliceReader::SliceReader(const VoxelBuffer& buffer, ProjectionAxis projection,
                                        unsigned int index)
  {
    switch (projection)
    {
    case ProjectionAxis_Axial:
      buffer.GetAxialSliceAccessor(accessor_, index);
      break;
    case ProjectionAxis_Coronal:
      buffer.GetCoronalSliceAccessor(accessor_, index);
      break;
    case ProjectionAxis_Sagittal:
      // An index out of range takes the other branch on purpose, where ExtractSagittalSlice throws
      // ErrorCode_ParameterOutOfRange.
      if (buffer.sagittal_ != nullptr && index < buffer.width_)
      {
        buffer.GetSagittalSliceAccessor(accessor_, index);
      }
      else
      {
        // The reader owns the extracted image and the accessor only points into it, so the
        // accessor must not be used after the reader is destroyed.
        sagittal_ = buffer.ExtractSagittalSlice(index);
        sagittal_->GetReadOnlyView(accessor_);
      }
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  VoxelBuffer::SliceWriter::SliceWriter(VoxelBuffer& buffer, unsigned int z)
      : buffer_(buffer), z_(z)
  {
    if (z >= buffer.depth_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    // The view lies directly on the volume's own memory: what is written through it is in the
    // axial and coronal slices at once, before the destructor runs.
    buffer.image_->GetRegion(accessor_, 0, buffer.height_ * (buffer.depth_ - 1 - z), buffer.width_,
                             buffer.height_);
  }

  VoxelBuffer::SliceWriter::~SliceWriter()
  {
    // Neither step can fail on a slice of the buffer's own format and size.
    float minValue, maxValue;
    // The bounds are read back from the finished slice, in stored values without rescaling. This
    // also happens when the writer is left early, so whatever the slice then holds is counted.
    if (buffer_.computeRange_ && ComputeSliceRange(minValue, maxValue, accessor_))
    {
      buffer_.ExtendRange(minValue, maxValue);
    }
    if (buffer_.sagittal_ != nullptr)
    {
      buffer_.UpdateSagittal(accessor_, z_);
    }
  }
} // namespace VelkoraKrale
