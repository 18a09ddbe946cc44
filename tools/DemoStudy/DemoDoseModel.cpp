// The dose distribution of the demo plan: five coplanar photon beams crossing at the tumour.
#include "DemoDoseModel.h"

#include "DemoPhantom.h"
#include "DemoStudyLayout.h"

#include <algorithm>
#include <cmath>

namespace KraleDemo
{
  namespace
  {
    const double PI = 3.14159265358979323846;

    // Gantry angles (degrees) of the beams; 180 is avoided so no beam enters through the spine.
    const double GANTRY_ANGLES[] = {0, 60, 120, 230, 300};
    const double APERTURE_RADIUS = 26; // mm at the isocentre, about the PTV plus penumbra
    const double PENUMBRA_SIGMA = 3.5;
    const double ATTENUATION_PER_MM = 0.0045;
    const double BUILD_UP_MM = 6;

    // Depth (mm) of a point inside the body along a beam travelling in direction (ux, uy): the
    // distance back along the beam to the body outline.
    double ComputeDepth(double x, double y, double z, double ux, double uy)
    {
      double a, b;
      DemoPhantom::GetBodySemiAxes(a, b, z);
      // Solve ((x - t ux) / a)^2 + ((y - t uy) / b)^2 = 1 for the positive t.
      const double qa = (ux * ux) / (a * a) + (uy * uy) / (b * b);
      const double qb = -2 * ((x * ux) / (a * a) + (y * uy) / (b * b));
      const double qc = (x * x) / (a * a) + (y * y) / (b * b) - 1;
      const double discriminant = std::max(0.0, qb * qb - 4 * qa * qc);
      return std::max(0.0, (-qb + std::sqrt(discriminant)) / (2 * qa));
    }

    double ComputeBeam(double x, double y, double z, double gantryDegrees)
    {
      // IEC gantry 0 irradiates from anterior (-y) towards posterior (+y); the angle turns
      // towards the patient's left (+x) for a head-first supine patient.
      const double angle = gantryDegrees * PI / 180;
      const double ux = -std::sin(angle);
      const double uy = std::cos(angle);

      const double sx = x - DemoStudyLayout::TUMOUR_CENTRE_X;
      const double sy = y - DemoStudyLayout::TUMOUR_CENTRE_Y;
      const double sz = z - DemoStudyLayout::TUMOUR_CENTRE_Z;
      const double along = sx * ux + sy * uy;
      const double px = sx - along * ux, py = sy - along * uy;
      const double offAxis = std::sqrt(px * px + py * py + sz * sz);

      const double profile =
          0.5 * std::erfc((offAxis - APERTURE_RADIUS) / (PENUMBRA_SIGMA * std::sqrt(2.0)));
      const double scatter = 0.04 * std::exp(-std::max(0.0, offAxis - APERTURE_RADIUS) / 25);

      const double depth = ComputeDepth(x, y, z, ux, uy);
      const double buildUp = 1 - 0.7 * std::exp(-depth / BUILD_UP_MM);
      return (profile + scatter) * buildUp * std::exp(-ATTENUATION_PER_MM * depth);
    }
  } // namespace

  double DemoDoseModel::ComputeRelativeDose(double x, double y, double z)
  {
    const double body = DemoPhantom::ComputeStructureDistance(DemoStructure_External, x, y, z);
    if (body >= 0)
    {
      return 0;
    }
    double dose = 0;
    for (double angle : GANTRY_ANGLES)
    {
      dose += ComputeBeam(x, y, z, angle);
    }
    // A slight hot spot at the target centre, as an optimised plan shows.
    const double dx = x - DemoStudyLayout::TUMOUR_CENTRE_X;
    const double dy = y - DemoStudyLayout::TUMOUR_CENTRE_Y;
    const double dz = z - DemoStudyLayout::TUMOUR_CENTRE_Z;
    const double boost = 1 + 0.04 * std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * 10.0 * 10.0));
    return dose * boost;
  }

  double DemoDoseModel::ComputeDose(double x, double y, double z)
  {
    static const double normalisation =
        DemoStudyLayout::DOSE_AT_ISOCENTRE_GY /
        ComputeRelativeDose(DemoStudyLayout::TUMOUR_CENTRE_X, DemoStudyLayout::TUMOUR_CENTRE_Y,
                            DemoStudyLayout::TUMOUR_CENTRE_Z);
    return normalisation * ComputeRelativeDose(x, y, z);
  }
} // namespace KraleDemo
