// The voxels of a volume: one image holding every axial slice, the last slice on top, so that a
// coronal slice is a view with a larger pitch. Sagittal slices, which would otherwise be gathered
// one voxel per cache line, come from a second, transposed copy kept up to date by the writers
// (when the volume is small enough to be held twice).
#pragma once

#include "Geometry/ProjectionAxis.h"
#include "Images/Image.h"
#include "Images/ImageAccessor.h"

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class VoxelBuffer
  {
  private:
    std::unique_ptr<Velkora::Image> image_;
    // Row (x * depth + k) holds column x of stored slice k; absent for large volumes.
    std::unique_ptr<Velkora::Image> sagittal_;
    Velkora::PixelFormat format_;
    unsigned int width_;
    unsigned int height_;
    unsigned int depth_;
    bool computeRange_;
    bool hasRange_;
    float minValue_;
    float maxValue_;

    void ExtendRange(float minValue, float maxValue);

    void UpdateSagittal(const Velkora::ImageAccessor& slice, unsigned int z);

    void GetSagittalSliceAccessor(Velkora::ImageAccessor& target, unsigned int x) const;

  public:
    // Beyond this many bytes a volume is refused rather than allocated: the browser's memory is
    // 32-bit, and DICOM sizes are outside input.
    static const uint64_t MAX_BYTES = uint64_t(1) << 30;

    // Up to this many bytes, the transposed copy for sagittal slices is kept too.
    static const uint64_t MAX_BYTES_WITH_SAGITTAL_COPY = uint64_t(1) << 28;

    // ErrorCode_NotEnoughMemory when width x height x depth voxels exceed MAX_BYTES.
    VoxelBuffer(Velkora::PixelFormat format, unsigned int width, unsigned int height,
                unsigned int depth, bool computeRange,
                uint64_t maxBytesWithSagittalCopy = MAX_BYTES_WITH_SAGITTAL_COPY);

    VoxelBuffer(const VoxelBuffer&) = delete;
    VoxelBuffer& operator=(const VoxelBuffer&) = delete;

    Velkora::PixelFormat GetFormat() const { return format_; }

    unsigned int GetWidth() const { return width_; }

    unsigned int GetHeight() const { return height_; }

    unsigned int GetDepth() const { return depth_; }

    bool IsComputeRange() const { return computeRange_; }

    // The minimum and maximum of the slices written so far, when the range is computed.
    bool GetRange(float& minValue, float& maxValue) const;

    void Clear();

    // Axial slice z (0 is the first slice of the series): a read-only view, no copy. Voxels are
    // written through a SliceWriter only, which keeps the sagittal copy in step.
    void GetAxialSliceAccessor(Velkora::ImageAccessor& target, unsigned int z) const;

    // Coronal slice y: width x depth pixels, row k being row y of axial slice depth - 1 - k.
    void GetCoronalSliceAccessor(Velkora::ImageAccessor& target, unsigned int y) const;

    // Sagittal slice x: height x depth pixels, pixel (j, k) being voxel (x, j) of axial slice
    // depth - 1 - k.
    std::unique_ptr<Velkora::Image> ExtractSagittalSlice(unsigned int x) const;

    // Read-only access to one slice of any of the three projections.
    class SliceReader
    {
    private:
      Velkora::ImageAccessor accessor_;
      std::unique_ptr<Velkora::Image> sagittal_;

    public:
      // ErrorCode_ParameterOutOfRange for an index past the projection or another projection.
      SliceReader(const VoxelBuffer& buffer, ProjectionAxis projection, unsigned int index);

      const Velkora::ImageAccessor& GetAccessor() const { return accessor_; }
    };

    // Writable access to one axial slice; on release, its values join the buffer's range.
    class SliceWriter
    {
    private:
      VoxelBuffer& buffer_;
      unsigned int z_;
      Velkora::ImageAccessor accessor_;

    public:
      SliceWriter(VoxelBuffer& buffer, unsigned int z);

      SliceWriter(const SliceWriter&) = delete;
      SliceWriter& operator=(const SliceWriter&) = delete;

      ~SliceWriter();

      Velkora::ImageAccessor& GetAccessor() { return accessor_; }
    };
  };
} // namespace VelkoraKrale
