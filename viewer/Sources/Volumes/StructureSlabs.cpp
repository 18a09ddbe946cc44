// The slabs of a structure's contours, with the structure's ends capped at its outer contours.
#include "Volumes/StructureSlabs.h"

#include "Geometry/VectorMath.h"
#include "Volumes/DicomStructureSet.h"

#include <algorithm>
#include <cmath>

namespace VelkoraKrale
{
  namespace
  {
    struct PlacedContour
    {
      const ContourPolygon* polygon;
      PlaneGeometry plane;
      double depth; // along the structure's reference normal
      double thickness;
    };

    // A plane of the given normal through `point`, with axes of its own.
    PlaneGeometry MakePlane(const Vector& point, const Vector& normal)
    {
      const Vector guess = std::fabs(normal[0]) < 0.9 ? Vector(1, 0, 0) : Vector(0, 1, 0);
      Vector x = guess - normal * VectorMath::DotProduct(guess, normal);
      x = x / VectorMath::Norm(x);
      Vector y;
      VectorMath::CrossProduct(y, normal, x);
      return PlaneGeometry(point, x, y);
    }

    // The contour's plane and depth, from its slice or from the set's estimate; false when it
    // has neither (or too few points to enclose anything).
    bool Place(PlacedContour& placed, const ContourPolygon& polygon, const DicomStructureSet& set)
    {
      if (polygon.GetPointCount() < 3)
      {
        return false;
      }
      placed.polygon = &polygon;
      placed.thickness = polygon.GetSlabThickness(set.GetEstimatedSliceThickness());
      if (polygon.HasSlice())
      {
        placed.plane = polygon.GetPlane();
        return true;
      }
      Vector normal;
      if (!set.GetEstimatedNormal(normal))
      {
        return false;
      }
      placed.plane = MakePlane(polygon.GetPoint(0), normal);
      return true;
    }
  } // namespace

  StructureSlabs::StructureSlabs(const DicomStructureSet& set, size_t index)
  {
    const RoiStructure& structure = set.GetStructure(index);
    std::vector<PlacedContour> contours;
    for (const ContourPolygon& polygon : structure.polygons)
    {
      PlacedContour placed;
      if (Place(placed, polygon, set))
      {
        contours.push_back(placed);
      }
    }
    if (contours.empty())
    {
      return;
    }

    const Vector reference = contours.front().plane.GetNormal();
    for (PlacedContour& contour : contours)
    {
      contour.depth = VectorMath::DotProduct(reference, contour.plane.GetOrigin());
    }
    std::stable_sort(contours.begin(), contours.end(),
                     [](const PlacedContour& a, const PlacedContour& b)
                     { return a.depth < b.depth; });

    // The contours of one plane, which lie at one depth to within a small part of a slice.
    std::vector<double> depths;
    std::vector<double> thicknesses;
    for (size_t i = 0; i < contours.size(); i++)
    {
      const PlacedContour& contour = contours[i];
      const bool samePlane = !slabs_.empty() && std::fabs(contour.depth - depths.back()) <=
                                                    0.01 * std::max(contour.thickness, 0.01);
      if (!samePlane)
      {
        Slab slab;
        slab.plane = contour.plane;
        slab.lowOffset = 0;
        slab.highOffset = 0;
        slabs_.push_back(slab);
        depths.push_back(contour.depth);
        thicknesses.push_back(contour.thickness);
      }
      Slab& slab = slabs_.back();
      thicknesses.back() = std::max(thicknesses.back(), contour.thickness);
      std::vector<double> points;
      points.reserve(2 * contour.polygon->GetPointCount());
      // The plane coordinates of the points (ProjectToPlane, without its temporaries: a body
      // outline has thousands of points).
      const double* origin = slab.plane.GetOrigin().GetData();
      const double* axisX = slab.plane.GetAxisX().GetData();
      const double* axisY = slab.plane.GetAxisY().GetData();
      for (size_t p = 0; p < contour.polygon->GetPointCount(); p++)
      {
        const Vector point = contour.polygon->GetPoint(p);
        const double d[3] = {point[0] - origin[0], point[1] - origin[1], point[2] - origin[2]};
        points.push_back(d[0] * axisX[0] + d[1] * axisX[1] + d[2] * axisX[2]);
        points.push_back(d[0] * axisY[0] + d[1] * axisY[1] + d[2] * axisY[2]);
      }
      slab.polygons.push_back(points);
    }

    // Neighbours split the space between them at half way; ends stop at their own plane.
    const size_t count = slabs_.size();
    std::vector<bool> lowNeighbour(count, false);
    std::vector<bool> highNeighbour(count, false);
    for (size_t k = 0; k + 1 < count; k++)
    {
      const double reach = (thicknesses[k] + thicknesses[k + 1]) / 2.0;
      if (depths[k + 1] - depths[k] <= reach * (1.0 + 1e-3) + 1e-6)
      {
        highNeighbour[k] = true;
        lowNeighbour[k + 1] = true;
      }
    }
    for (size_t k = 0; k < count; k++)
    {
      double low = depths[k];
      double high = depths[k];
      if (!lowNeighbour[k] && !highNeighbour[k])
      {
        low -= thicknesses[k] / 2.0;
        high += thicknesses[k] / 2.0;
      }
      if (lowNeighbour[k])
      {
        low = (depths[k - 1] + depths[k]) / 2.0;
      }
      if (highNeighbour[k])
      {
        high = (depths[k] + depths[k + 1]) / 2.0;
      }
      // Offsets along the slab's own normal, which may be opposite to the reference.
      const bool opposite = VectorMath::DotProduct(slabs_[k].plane.GetNormal(), reference) < 0;
      const double planeDepth = VectorMath::DotProduct(reference, slabs_[k].plane.GetOrigin());
      slabs_[k].lowOffset = opposite ? planeDepth - high : low - planeDepth;
      slabs_[k].highOffset = opposite ? planeDepth - low : high - planeDepth;
    }
  }
} // namespace VelkoraKrale
