// The cuts of a structure set's contours by a view's plane.
#include "Volumes/DicomStructureSet.h"

#include "Geometry/SpatialToolbox.h"
#include "Geometry/UnionOfRectangles.h"
#include "Geometry/VectorMath.h"

#include <algorithm>

namespace VelkoraKrale
{
  namespace
  {
    // The bounds of the rectangles, along X or along Y, each replaced by the lowest of the run of
    // sorted bounds it belongs to, a run going on while each bound lies within the geometry's
    // tolerance of the run's first one.
    void MergeNearlyEqualBounds(std::vector<BoundingBox2D>& rectangles, bool alongX)
    {
      std::vector<double> bounds;
      bounds.reserve(2 * rectangles.size());
      for (const BoundingBox2D& rectangle : rectangles)
      {
        bounds.push_back(alongX ? rectangle.GetX1() : rectangle.GetY1());
        bounds.push_back(alongX ? rectangle.GetX2() : rectangle.GetY2());
      }
      std::sort(bounds.begin(), bounds.end());
      std::vector<double> merged(bounds.size());
      for (size_t i = 0; i < bounds.size(); i++)
      {
        merged[i] =
            (i > 0 && VectorMath::IsNear(bounds[i], merged[i - 1])) ? merged[i - 1] : bounds[i];
      }
      auto mergedBound = [&bounds, &merged](double value)
      {
        return merged[static_cast<size_t>(std::lower_bound(bounds.begin(), bounds.end(), value) -
                                          bounds.begin())];
      };
      for (BoundingBox2D& rectangle : rectangles)
      {
        rectangle = alongX ? BoundingBox2D(mergedBound(rectangle.GetX1()), rectangle.GetY1(),
                                           mergedBound(rectangle.GetX2()), rectangle.GetY2())
                           : BoundingBox2D(rectangle.GetX1(), mergedBound(rectangle.GetY1()),
                                           rectangle.GetX2(), mergedBound(rectangle.GetY2()));
      }
    }

    // The rectangles of two neighbouring slices are computed apart, each from its own contours'
    // depth and half its thickness, so the bound they share comes out of the arithmetic up to a
    // rounding error (-64.4 + 1.5 and -61.4 - 1.5 differ in their last bit). The union of
    // rectangles compares bounds exactly: such an error leaves a sliver between the two slabs,
    // which its outline draws as a line across the whole structure. Bounds that lie within the
    // geometry's tolerance of each other are made one.
    void MergeNearlyEqualBounds(std::vector<BoundingBox2D>& rectangles)
    {
      MergeNearlyEqualBounds(rectangles, true);
      MergeNearlyEqualBounds(rectangles, false);
    }
  } // namespace

  bool DicomStructureSet::CutStructure(std::list<Chain>& chains, size_t structureIndex,
                                       const PlaneGeometry& cuttingPlane) const
  {
    const RoiStructure& structure = GetStructure(structureIndex);
    chains.clear();

    // Scene coordinates are those of the plane anchored at the world origin.
    const PlaneGeometry plane = PlaneGeometry::AnchorAtWorldOrigin(cuttingPlane);
    const Vector normal = GetNormal();
    bool isOpposite = false;
    if (SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetNormal()))
    {
      for (const ContourPolygon& polygon : structure.polygons)
      {
        if (polygon.IsOnPlane(plane, estimatedNormal_, estimatedSliceThickness_))
        {
          Chain chain;
          chain.reserve(polygon.GetPointCount() + 1);
          for (size_t i = 0; i < polygon.GetPointCount(); i++)
          {
            double x = 0;
            double y = 0;
            plane.ProjectToPlane(x, y, polygon.GetPoint(i));
            chain.push_back(ScenePoint(x, y));
          }
          chain.push_back(chain.front());
          chains.push_back(chain);
        }
      }
      return true;
    }

    if (SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetAxisX()) ||
        SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, plane.GetAxisY()))
    {
      std::vector<BoundingBox2D> rectangles;
      for (const ContourPolygon& polygon : structure.polygons)
      {
        polygon.ComputeRectangles(rectangles, plane, estimatedNormal_, estimatedSliceThickness_);
      }
      MergeNearlyEqualBounds(rectangles);
      UnionOfRectangles::Apply(chains, rectangles);
      return true;
    }

    return false;
  }

  void DicomStructureSet::CutStructure(PolylineSceneLayer& layer, size_t structureIndex,
                                       const PlaneGeometry& cuttingPlane, uint8_t red,
                                       uint8_t green, uint8_t blue) const
  {
    std::list<Chain> chains;
    CutStructure(chains, structureIndex, cuttingPlane);
    for (const Chain& chain : chains)
    {
      layer.AppendChain(chain, false, red, green, blue);
    }
  }
} // namespace VelkoraKrale
