// The dose distribution of the demo plan: five coplanar photon beams crossing at the tumour.
#pragma once

namespace KraleDemo
{
  // Not a dose calculation, only a distribution with the features a viewer must show: a high
  // dose region conforming to the target, steep penumbrae, beam entrance paths with depth fall
  // off, and no dose outside the body. The dose at the isocentre (the tumour centre) is
  // DemoStudyLayout::DOSE_AT_ISOCENTRE_GY.
  class DemoDoseModel
  {
  public:
    // Dose in Gy at a point in patient coordinates (mm).
    static double ComputeDose(double x, double y, double z);

  private:
    static double ComputeRelativeDose(double x, double y, double z);
  };
} // namespace KraleDemo
