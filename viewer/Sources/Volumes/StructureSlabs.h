// The slabs that the closed planar contours of one structure fill, plane by plane: the contours
// of one plane, in that plane's coordinates, and how far the slab reaches along its normal.
#pragma once

#include "Geometry/PlaneGeometry.h"

#include <cstddef>
#include <vector>

namespace VelkoraKrale
{
  class DicomStructureSet;

  // Each contour stands for the slab of its slice (ContourPolygon::GetSlabThickness), centred on
  // its plane; neighbouring planes of the structure split the space between them at half way,
  // so that slices thicker than their spacing are not counted twice. The structure ends at the
  // planes of its outermost contours (the end planes' slabs reach inwards only), as a shape
  // contoured on every slice it crosses ends where its first and last contours lie; a plane with
  // no neighbour on either side keeps its whole slab, as it would otherwise hold no volume.
  // A neighbour is the next plane of the structure within the two half slabs; a farther one
  // leaves a gap, and each side of the gap is an end.
  class StructureSlabs
  {
  public:
    struct Slab
    {
      PlaneGeometry plane; // the contours' plane; (x, y) along its axes from its origin
      double lowOffset;    // the slab, from the plane along its normal (mm, lowOffset <= 0)
      double highOffset;   // (highOffset >= 0)
      std::vector<std::vector<double>> polygons; // x and y of each point in turn
    };

  private:
    std::vector<Slab> slabs_;

  public:
    // The contours of structure `index` of `set` (ErrorCode_ParameterOutOfRange beyond its
    // count) with at least three points and a known or estimated plane.
    StructureSlabs(const DicomStructureSet& set, size_t index);

    const std::vector<Slab>& GetSlabs() const { return slabs_; }

    bool IsEmpty() const { return slabs_.empty(); }
  };
} // namespace VelkoraKrale
