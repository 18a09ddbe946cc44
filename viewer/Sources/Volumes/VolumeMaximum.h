// Where a volume reaches its highest value: the point the views open through when a dose is
// loaded (its maximum), so that the coronal and sagittal views cross the target at once.
#pragma once

#include "Geometry/Vector.h"

namespace VelkoraKrale
{
  class DicomVolumeImage;

  class VolumeMaximum
  {
  public:
    // The patient coordinates of the centre of the first voxel (in storage order) that holds
    // the volume's highest value. False (target untouched) without geometry, for an empty
    // volume, a volume whose voxels are all 0 (nothing was written), or a pixel format other
    // than grey levels of 8, 16 or 32 bits, signed 16 bits and 32-bit floats.
    static bool Find(Vector& position, const DicomVolumeImage& volume);
  };
} // namespace VelkoraKrale
