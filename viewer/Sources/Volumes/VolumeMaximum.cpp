// The position of a volume's hottest voxel.
#include "Volumes/VolumeMaximum.h"

#include "Geometry/VectorMath.h"
#include "Images/ImageAccessor.h"
#include "Volumes/DicomVolumeImage.h"

#include <cstdint>

namespace VelkoraKrale
{
  namespace
  {
    struct Best
    {
      bool found = false;
      double value = 0;
      unsigned int x = 0, y = 0, z = 0;
    };

    template <typename T>
    void Scan(Best& best, const Velkora::ImageAccessor& slice, unsigned int z)
    {
      for (unsigned int y = 0; y < slice.GetHeight(); y++)
      {
        const T* row = reinterpret_cast<const T*>(slice.GetConstRow(y));
        for (unsigned int x = 0; x < slice.GetWidth(); x++)
        {
          const double value = static_cast<double>(row[x]);
          if (!best.found || value > best.value)
          {
            best.found = true;
            best.value = value;
            best.x = x;
            best.y = y;
            best.z = z;
          }
        }
      }
    }
  } // namespace

  bool VolumeMaximum::Find(Vector& position, const DicomVolumeImage& volume)
  {
    if (!volume.HasGeometry())
    {
      return false;
    }
    const VoxelBuffer& voxels = volume.GetPixelData();
    Best best;
    for (unsigned int z = 0; z < voxels.GetDepth(); z++)
    {
      Velkora::ImageAccessor slice;
      voxels.GetAxialSliceAccessor(slice, z);
      switch (voxels.GetFormat())
      {
      case Velkora::PixelFormat_Grayscale8:
        Scan<uint8_t>(best, slice, z);
        break;
      case Velkora::PixelFormat_Grayscale16:
        Scan<uint16_t>(best, slice, z);
        break;
      case Velkora::PixelFormat_SignedGrayscale16:
        Scan<int16_t>(best, slice, z);
        break;
      case Velkora::PixelFormat_Grayscale32:
        Scan<uint32_t>(best, slice, z);
        break;
      case Velkora::PixelFormat_Float32:
        Scan<float>(best, slice, z);
        break;
      default:
        return false;
      }
    }
    if (!best.found || best.value == 0)
    {
      return false;
    }

    const VolumeImageGeometry& geometry = volume.GetGeometry();
    const Vector normalised((best.x + 0.5) / geometry.GetWidth(),
                            (best.y + 0.5) / geometry.GetHeight(),
                            (best.z + 0.5) / geometry.GetDepth());
    const Vector world = VectorMath::Product(
        geometry.GetVoxelToWorld(), Vector{normalised[0], normalised[1], normalised[2], 1.0});
    position = Vector(world[0], world[1], world[2]);
    return true;
  }
} // namespace VelkoraKrale
