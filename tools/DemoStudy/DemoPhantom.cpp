// The analytic anatomy of the demo patient: CT numbers and structure outlines from one model.
#include "DemoPhantom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace KraleDemo
{
  namespace
  {
    const double PI = 3.14159265358979323846;

    // Width (mm) of the partial-volume ramp at every tissue boundary.
    const double EDGE_WIDTH = 1.0;

    // CT numbers of the pure tissues. Values between them arise at boundaries, where Mix blends
    // two tissues by Coverage.
    const double HU_AIR = -1000;
    const double HU_FAT = -100;
    const double HU_SOFT_TISSUE = 40;
    const double HU_LUNG = -830;
    const double HU_TUMOUR = 45;
    const double HU_CORTICAL_BONE = 1150;
    const double HU_VERTEBRA = 700;
    const double HU_DISC = 90;
    const double HU_RIB = 850;
    const double HU_STERNUM = 750;
    const double HU_CSF = 15;
    const double HU_CORD = 35;
    const double HU_COUCH_SKIN = 200;
    const double HU_COUCH_FOAM = -850;

    const double FAT_RIM = 12;

    // Lungs: elliptic sections between the diaphragm and the apex, shrinking towards both.
    const double LUNG_BASE_Z = -110;
    const double LUNG_APEX_Z = 125;

    // Centre and semi-axes (mm) of a lung's section at full size; LungScale shrinks the axes with
    // z while the centre stays put.
    struct Lung
    {
      double cx, cy, a, b;
    };
    const Lung RIGHT_LUNG = {-72, -5, 52, 62};
    const Lung LEFT_LUNG = {75, -3, 48, 60};

    // Tumour semi-axes before lobulation.
    const double TUMOUR_RX = 17;
    const double TUMOUR_RY = 15;
    const double TUMOUR_RZ = 14;

    // Spine: vertebral bodies every VERTEBRA_PERIOD mm separated by discs, a canal behind them.
    const double VERTEBRA_CY = 58;
    const double VERTEBRA_RADIUS = 16;
    const double VERTEBRA_PERIOD = 26;
    const double DISC_HEIGHT = 5;
    const double CANAL_CY = 88;
    const double CANAL_RADIUS = 8.5;
    const double ARCH_RADIUS = 14.5;
    const double CORD_RADIUS = 5;

    // The fraction of a voxel that a shape fills, from the signed distance to its outline: 1 from
    // 0.5 mm inside, 0.5 on the outline, 0 from 0.5 mm outside. A distance of 0.2 gives 0.3.
    double Coverage(double distance)
    {
      return std::min(1.0, std::max(0.0, 0.5 - distance / EDGE_WIDTH));
    }

    // Paints a tissue over what is already there: coverage 0 keeps the current value and 1
    // replaces it, so later shapes win. On the outline of the tumour in lung the result is -830 +
    // 875 * 0.5 = -392.5.
    double Mix(double current, double tissue, double coverage)
    {
      return current + (tissue - current) * coverage;
    }

    // Radial distance to an ellipse's outline: exact for circles, close enough for the mildly
    // eccentric shapes of the phantom, and monotonic along every ray from the centre.
    double EllipseDistance(double dx, double dy, double a, double b)
    {
      // q is 1 on the outline, so r / q is the outline's radius along this ray and the result is r
      // - r / q. With a = 52, dx = 26 and dy = 0, q is 0.5 and the distance -26.
      const double q = std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b));
      const double r = std::sqrt(dx * dx + dy * dy);
      // The centre has no direction and would divide by zero; the shorter semi-axis stands for its
      // depth.
      if (q < 1e-12)
      {
        return -std::min(a, b);
      }
      return r * (1.0 - 1.0 / q);
    }

    // Outside, the distance to the nearest side or corner; inside, minus the distance to the
    // nearest side. For half sizes 4 and 3.5, the point (7, 0) gives 3 and the centre gives -3.5.
    double BoxDistance(double dx, double dy, double halfWidth, double halfHeight)
    {
      const double qx = std::fabs(dx) - halfWidth;
      const double qy = std::fabs(dy) - halfHeight;
      const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
      return outside + std::min(std::max(qx, qy), 0.0);
    }

    // Scale of the lung sections along z: 0 outside the lungs, up to 1 above the diaphragm dome.
    double LungScale(double z)
    {
      const double t = (z - LUNG_BASE_Z) / (LUNG_APEX_Z - LUNG_BASE_Z);
      if (t <= 0 || t >= 1)
      {
        return 0;
      }
      // t runs from 0 at the base to 1 at the apex. The first root narrows the lung towards the
      // apex, the second opens it over the lowest tenth of its height (23.5 mm). At z = 7.5, t is
      // 0.5 and the scale about 0.87.
      return std::sqrt(1 - t * t) * std::sqrt(std::min(1.0, t / 0.1));
    }

    double LungDistance(const Lung& lung, double x, double y, double z)
    {
      const double s = LungScale(z);
      // Tiny sections count as no lung. This also keeps zero semi-axes out of EllipseDistance, and
      // 1000 is far enough outside for Coverage to give 0.
      if (s < 0.05)
      {
        return 1000;
      }
      return EllipseDistance(x - lung.cx, y - lung.cy, lung.a * s, lung.b * s);
    }

    // The tumour: a lobulated ellipsoid; "grow" widens it radially (the PTV margin).
    double TumourDistance(double x, double y, double z, double grow)
    {
      const double dx = x - DemoStudyLayout::TUMOUR_CENTRE_X;
      const double dy = y - DemoStudyLayout::TUMOUR_CENTRE_Y;
      const double dz = z - DemoStudyLayout::TUMOUR_CENTRE_Z;
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      // No direction exists at the centre, so the shortest semi-axis is used instead of dividing
      // by r.
      if (r < 1e-9)
      {
        return -(TUMOUR_RZ + grow);
      }
      const double ux = dx / r, uy = dy / r, uz = dz / r;
      // The distance from the centre to the smooth ellipsoid along the unit direction; along x it
      // is 17.
      const double ellipsoid = 1.0 / std::sqrt((ux / TUMOUR_RX) * (ux / TUMOUR_RX) +
                                               (uy / TUMOUR_RY) * (uy / TUMOUR_RY) +
                                               (uz / TUMOUR_RZ) * (uz / TUMOUR_RZ));
      const double phi = std::atan2(uy, ux);
      // The lobes scale that radius by a factor between 0.87 and 1.13. The three-lobed term fades
      // towards the poles along z, where phi loses its meaning. "grow" is added after the scaling,
      // so the PTV lies exactly the margin beyond the GTV on every ray from the centre.
      const double lobes =
          1.0 + 0.08 * std::sin(3 * phi) * (1 - uz * uz) + 0.05 * std::cos(2 * phi + 1.3);
      return r - (ellipsoid * lobes + grow);
    }

    double BodyDistance(double x, double y, double z)
    {
      double a, b;
      DemoPhantom::GetBodySemiAxes(a, b, z);
      return EllipseDistance(x, y, a, b);
    }

    bool IsVertebraLevel(double z)
    {
      // Each 26 mm period starts with 5 mm of disc, followed by 21 mm of bone. The offset keeps
      // the argument positive over the phantom's range, as fmod takes the sign of its first
      // operand. z = 0 gives phase 12, bone; z = 14 gives phase 0, disc.
      const double phase = std::fmod(z + 1000.0, VERTEBRA_PERIOD);
      return phase >= DISC_HEIGHT;
    }

    double AddCouch(double hu, double x, double y)
    {
      // The couch spans x from -210 to 210. The boxes get dx = 0 and so limit y only; taking the
      // maximum with "across" intersects them with this width.
      const double across = std::fabs(x) - 210;
      const double skinTop = std::max(BoxDistance(0, y - 118, 1000, 1), across);
      const double foam = std::max(BoxDistance(0, y - 124, 1000, 5), across);
      const double skinBottom = std::max(BoxDistance(0, y - 130, 1000, 1), across);
      // Foam goes first so that the two skins, 2 mm sheets at y = 117 to 119 and 129 to 131, win
      // where they meet it.
      hu = Mix(hu, HU_COUCH_FOAM, Coverage(foam));
      hu = Mix(hu, HU_COUCH_SKIN, Coverage(skinTop));
      return Mix(hu, HU_COUCH_SKIN, Coverage(skinBottom));
    }

    double AddSpine(double hu, double x, double y, double z)
    {
      if (IsVertebraLevel(z))
      {
        const double body = EllipseDistance(x, y - VERTEBRA_CY, VERTEBRA_RADIUS, VERTEBRA_RADIUS);
        hu = Mix(hu, HU_CORTICAL_BONE, Coverage(body));
        // Adding 2.5 moves the outline inwards by 2.5 mm, leaving a cortical shell of that
        // thickness around the vertebral body.
        hu = Mix(hu, HU_VERTEBRA, Coverage(body + 2.5));
        // A full disc here; the canal painted over it later has the same centre and leaves a ring
        // 6 mm thick.
        const double arch = EllipseDistance(x, y - CANAL_CY, ARCH_RADIUS, ARCH_RADIUS);
        hu = Mix(hu, HU_CORTICAL_BONE, Coverage(arch));
        const double spinous = BoxDistance(x, y - 103, 4, 3.5);
        hu = Mix(hu, HU_CORTICAL_BONE, Coverage(spinous));
      }
      else
      {
        const double disc = EllipseDistance(x, y - VERTEBRA_CY, VERTEBRA_RADIUS, VERTEBRA_RADIUS);
        hu = Mix(hu, HU_DISC, Coverage(disc));
      }

      // Canal and cord lie outside the branch and come last, so they run unbroken through vertebra
      // and disc levels alike.
      const double canal = EllipseDistance(x, y - CANAL_CY, CANAL_RADIUS, CANAL_RADIUS);
      hu = Mix(hu, HU_CSF, Coverage(canal));
      const double cord = EllipseDistance(x, y - CANAL_CY, CORD_RADIUS, CORD_RADIUS);
      return Mix(hu, HU_CORD, Coverage(cord));
    }

    // Ribs run around the chest wall and slope down from back to front, so an axial slice cuts
    // them into arcs that move as one scrolls.
    double AddRibs(double hu, double x, double y, double z, double bodyA, double bodyB)
    {
      if (z < -95 || z > 120)
      {
        return hu;
      }
      const double a = bodyA - FAT_RIM - 14;
      const double b = bodyB - FAT_RIM - 13;
      // The ribs lie in a shell 9 mm thick around this ellipse. Points more than 2 mm outside it
      // are beyond the 0.5 mm reach of Coverage, so returning early changes nothing.
      const double radial = std::fabs(EllipseDistance(x, y, a, b)) - 4.5;
      if (radial > 2)
      {
        return hu;
      }
      const double period = 26;
      const double halfHeight = 5;
      // The y term tilts the ribs: for a given s, z falls by 80 mm from the back (y = b) to the
      // front (y = -b).
      const double s = z + 130 - 40 * (y / b);
      // The phase is the height above the middle of a rib, from -13 to 13, and the ten added
      // periods keep the fmod argument positive. At y = 0, z = 13 gives s = 143 and phase 0,
      // mid-rib; z = 0 gives phase -13, midway between ribs.
      const double phase = std::fmod(s + 10 * period, period) - period / 2;
      const double along = std::fabs(phase) - halfHeight;
      // A maximum of signed distances is an intersection: inside the shell, within the rib's
      // height and, below, outside the gap around x = 0.
      double distance = std::max(radial, along);
      if (y < 0)
      {
        distance = std::max(distance, 35 - std::fabs(x)); // costal cartilage gap at the front
      }
      else
      {
        distance = std::max(distance, 28 - std::fabs(x)); // the spine takes the back
      }
      return Mix(hu, HU_RIB, Coverage(distance));
    }

    double AddSternum(double hu, double x, double y, double z, double bodyB)
    {
      if (z < -60 || z > 110)
      {
        return hu;
      }
      // The inner edge of the fat rim at the front, so the sternum follows the body's changing
      // size. At z = 0 it is y = -103, and the bone spans -102 to -90.
      const double top = -(bodyB - FAT_RIM);
      const double sternum = BoxDistance(x, y - (top + 7), 14, 6);
      return Mix(hu, HU_STERNUM, Coverage(sternum));
    }

    // The SplitMix64 mixing step: neighbouring keys give unrelated bits, and different keys never
    // give the same result. It relies on the defined wraparound of unsigned arithmetic.
    uint64_t Mix64(uint64_t value)
    {
      value += 0x9e3779b97f4a7c15ull;
      value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
      value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
      return value ^ (value >> 31);
    }
  } // namespace

  void DemoPhantom::GetBodySemiAxes(double& a, double& b, double z)
  {
    // Slightly narrower towards both ends of the scanned range.
    const double g = 1.0 - 0.04 * (z / 150.0) * (z / 150.0);
    // At z = 150 or -150, g is 0.96 and the semi-axes are 158.4 and 110.4.
    a = 165 * g;
    b = 115 * g;
  }

  double DemoPhantom::ComputeHounsfield(double x, double y, double z)
  {
    // The couch and air form the background; the body is painted over them.
    double hu = AddCouch(HU_AIR, x, y);

    double a, b;
    GetBodySemiAxes(a, b, z);
    const double body = EllipseDistance(x, y, a, b);
    // Coverage is already 0 at this distance, so the shortcut leaves no seam at the skin.
    if (body > EDGE_WIDTH)
    {
      return hu;
    }

    // The order is the anatomy: each tissue covers the earlier ones. Soft tissue leaves the outer
    // fat as a rim, the tumour must follow the lung that surrounds it, and bone comes last.
    hu = Mix(hu, HU_FAT, Coverage(body));
    hu = Mix(hu, HU_SOFT_TISSUE, Coverage(EllipseDistance(x, y, a - FAT_RIM, b - FAT_RIM)));
    hu = Mix(hu, HU_LUNG, Coverage(LungDistance(RIGHT_LUNG, x, y, z)));
    hu = Mix(hu, HU_LUNG, Coverage(LungDistance(LEFT_LUNG, x, y, z)));
    hu = Mix(hu, HU_TUMOUR, Coverage(TumourDistance(x, y, z, 0)));
    hu = AddSpine(hu, x, y, z);
    hu = AddRibs(hu, x, y, z, a, b);
    return AddSternum(hu, x, y, z, b);
  }

  double DemoPhantom::ComputeNoise(unsigned column, unsigned row, unsigned instanceNumber)
  {
    // Column, row and instance number occupy separate bit fields, so voxels get distinct keys as
    // long as column and row stay below 2^20.
    const uint64_t key = (static_cast<uint64_t>(instanceNumber) << 40) |
                         (static_cast<uint64_t>(row) << 20) | static_cast<uint64_t>(column);
    const uint64_t bits = Mix64(key);
    // The sum of two uniform values: a triangular distribution, sigma about 8 HU.
    const double u1 = static_cast<double>(bits & 0xffffffffull) / 4294967295.0;
    const double u2 = static_cast<double>(bits >> 32) / 4294967295.0;
    return 20.0 * (u1 + u2 - 1.0);
  }

  double DemoPhantom::ComputeStructureDistance(unsigned structure, double x, double y, double z)
  {
    switch (structure)
    {
    case DemoStructure_External:
      return BodyDistance(x, y, z);
    case DemoStructure_LungRight:
      return LungDistance(RIGHT_LUNG, x, y, z);
    case DemoStructure_LungLeft:
      return LungDistance(LEFT_LUNG, x, y, z);
    // The cord ignores z, so it has a section in every plane.
    case DemoStructure_SpinalCord:
      return EllipseDistance(x, y - CANAL_CY, CORD_RADIUS, CORD_RADIUS);
    case DemoStructure_Gtv:
      return TumourDistance(x, y, z, 0);
    case DemoStructure_Ptv:
      return TumourDistance(x, y, z, DemoStudyLayout::PTV_MARGIN);
    default:
      throw std::out_of_range("Unknown structure: " + std::to_string(structure));
    }
  }

  // "centre" is set even when the result is false; callers must go by the return value.
  bool DemoPhantom::GetSectionCentre(DemoPoint2D& centre, unsigned structure, double z)
  {
    switch (structure)
    {
    case DemoStructure_External:
      centre = {0, 0};
      break;
    case DemoStructure_LungRight:
      centre = {RIGHT_LUNG.cx, RIGHT_LUNG.cy};
      break;
    case DemoStructure_LungLeft:
      centre = {LEFT_LUNG.cx, LEFT_LUNG.cy};
      break;
    case DemoStructure_SpinalCord:
      centre = {0, CANAL_CY};
      break;
    case DemoStructure_Gtv:
    case DemoStructure_Ptv:
      centre = {DemoStudyLayout::TUMOUR_CENTRE_X, DemoStudyLayout::TUMOUR_CENTRE_Y};
      break;
    default:
      throw std::out_of_range("Unknown structure: " + std::to_string(structure));
    }
    // A section thinner than a millimetre is below what a planner would draw.
    return ComputeStructureDistance(structure, centre.x, centre.y, z) < -1.0;
  }

  bool DemoPhantom::ComputeContour(std::vector<DemoPoint2D>& points, unsigned structure, double z,
                                   unsigned count)
  {
    // Clearing first leaves no stale points behind when the call throws or returns false.
    points.clear();
    if (count < 3)
    {
      throw std::invalid_argument("A contour needs at least 3 points");
    }

    DemoPoint2D centre;
    if (!GetSectionCentre(centre, structure, z))
    {
      return false;
    }

    // The search needs its far end outside the structure on every ray; the largest body semi-axis
    // is 165 mm.
    const double maxRadius = 400;
    points.reserve(count);
    for (unsigned i = 0; i < count; i++)
    {
      const double angle = 2 * PI * static_cast<double>(i) / static_cast<double>(count);
      const double ux = std::cos(angle), uy = std::sin(angle);
      double inside = 0, outside = maxRadius;
      // Bisection keeps "inside" within the structure and "outside" beyond it. GetSectionCentre
      // guarantees the start, and a star-shaped section means a single crossing per ray. Forty
      // halvings of 400 mm leave an interval far below a nanometre.
      for (int iteration = 0; iteration < 40; iteration++)
      {
        const double t = 0.5 * (inside + outside);
        if (ComputeStructureDistance(structure, centre.x + t * ux, centre.y + t * uy, z) < 0)
        {
          inside = t;
        }
        else
        {
          outside = t;
        }
      }
      const double t = 0.5 * (inside + outside);
      points.push_back({centre.x + t * ux, centre.y + t * uy});
    }
    return true;
  }
} // namespace KraleDemo
