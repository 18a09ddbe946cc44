// The analytic anatomy of the demo patient: CT numbers and structure outlines from one model.
#pragma once

#include "DemoStudyLayout.h"

#include <vector>

namespace KraleDemo
{
  struct DemoPoint2D
  {
    double x;
    double y;
  };

  // A thorax described by simple shapes (an elliptic body with a fat rim, two lungs, a tumour
  // in the right lung, vertebrae with the spinal canal and cord, ribs, a sternum and the couch).
  // Every shape has an approximate signed distance (mm, negative inside), which both gives the
  // CT its partial-volume edges and places the structure contours on the same boundaries, so the
  // contours fit the image as a planner's would. All positions are patient coordinates in mm.
  class DemoPhantom
  {
  public:
    // The CT number (HU) at a point, without noise.
    static double ComputeHounsfield(double x, double y, double z);

    // The deterministic noise (HU) added to the voxel (column, row) of a CT slice; a function of
    // its arguments only, within [-20, 20].
    static double ComputeNoise(unsigned column, unsigned row, unsigned instanceNumber);

    // The signed distance (mm, negative inside) from (x, y) to the structure's outline in the
    // axial plane z. Unknown structure: std::out_of_range.
    static double ComputeStructureDistance(unsigned structure, double x, double y, double z);

    // The closed outline of a structure in the axial plane z, "count" points (at least 3) in
    // counter-clockwise order, first point not repeated. Returns false, with no points, when the
    // structure does not cross that plane.
    static bool ComputeContour(std::vector<DemoPoint2D>& points, unsigned structure, double z,
                               unsigned count);

    // The body outline's semi-axes (mm) in the axial plane z; the body is centred on x = y = 0.
    static void GetBodySemiAxes(double& a, double& b, double z);

  private:
    // A point about which the structure's section in plane z is star-shaped; false if none.
    static bool GetSectionCentre(DemoPoint2D& centre, unsigned structure, double z);
  };
} // namespace KraleDemo
