// Sampling of a structure's slabs through the dose grid into its dose-volume histogram.
#include "Volumes/StructureDvhCalculator.h"

#include "Volumes/DicomStructureSet.h"

#include "Core/VelkoraException.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VelkoraKrale
{
  namespace
  {
    // Rows times layers of one structure at most: enough for the finest steps on structures
    // up to the size of a large organ, a coarser step beyond (a patient's outline), whose
    // relative accuracy needs no more.
    const double MaxRowLayers = 400000;

    // Rows across the widest contour at least.
    const double RowsAcrossStructure = 128;

    const double MinStep = 0.005; // mm

    void ToArray(double (&target)[3], const Vector& v)
    {
      target[0] = v[0];
      target[1] = v[1];
      target[2] = v[2];
    }
  } // namespace

  StructureDvhCalculator::StructureDvhCalculator(const DicomStructureSet& set, size_t index,
                                                 std::shared_ptr<const DoseGrid> dose,
                                                 double binWidth)
      : dose_(std::move(dose)), slabs_(set, index),
        histogram_(dose_ ? dose_->GetMaximum() : 0, binWidth), rowStep_(0), layerStep_(0),
        stepsCount_(0), stepsDone_(0), slab_(0), layer_(0), chunk_(0),
        preparedSlab_(std::numeric_limits<size_t>::max()), firstRow_(0), rowHeight_(0)
  {
    if (!dose_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    ChooseSteps();
    if (IsDone())
    {
      histogram_.Finish();
    }
  }

  void StructureDvhCalculator::ChooseSteps()
  {
    const double voxel =
        std::min(dose_->GetSpacing(0), std::min(dose_->GetSpacing(1), dose_->GetSpacing(2)));
    std::vector<double> heights;
    double extent = 0;
    for (const StructureSlabs::Slab& slab : slabs_.GetSlabs())
    {
      double low[2] = {std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity()};
      double high[2] = {-low[0], -low[1]};
      for (const std::vector<double>& polygon : slab.polygons)
      {
        for (size_t i = 0; i < polygon.size(); i++)
        {
          low[i % 2] = std::min(low[i % 2], polygon[i]);
          high[i % 2] = std::max(high[i % 2], polygon[i]);
        }
      }
      heights.push_back(high[1] - low[1]);
      extent = std::max(extent, std::max(high[0] - low[0], high[1] - low[1]));
    }

    rowStep_ = std::max(MinStep, std::min(voxel / 2.0, extent / RowsAcrossStructure));
    for (;;)
    {
      layerStep_ = std::max(rowStep_, voxel / 2.0);
      double work = 0;
      for (size_t k = 0; k < heights.size(); k++)
      {
        const StructureSlabs::Slab& slab = slabs_.GetSlabs()[k];
        work += std::ceil(heights[k] / rowStep_) *
                std::max(1.0, std::ceil((slab.highOffset - slab.lowOffset) / layerStep_));
      }
      if (work <= MaxRowLayers)
      {
        break;
      }
      rowStep_ *= 1.25;
    }

    layerCounts_.clear();
    chunkCounts_.clear();
    stepsCount_ = 0;
    for (size_t k = 0; k < heights.size(); k++)
    {
      const StructureSlabs::Slab& slab = slabs_.GetSlabs()[k];
      const double layers = std::ceil((slab.highOffset - slab.lowOffset) / layerStep_ - 1e-9);
      layerCounts_.push_back(static_cast<size_t>(std::max(1.0, layers)));
      // As many rows as PrepareRows() lays out.
      const size_t rows = static_cast<size_t>(std::max(1.0, std::ceil(heights[k] / rowStep_)));
      chunkCounts_.push_back((rows + ROWS_PER_STEP - 1) / ROWS_PER_STEP);
      stepsCount_ += layerCounts_.back() * chunkCounts_.back();
    }
  }

  void StructureDvhCalculator::PrepareRows(const StructureSlabs::Slab& slab)
  {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const std::vector<double>& polygon : slab.polygons)
    {
      for (size_t i = 1; i < polygon.size(); i += 2)
      {
        low = std::min(low, polygon[i]);
        high = std::max(high, polygon[i]);
      }
    }
    crossings_.clear();
    if (!(high > low))
    {
      return; // a contour without area
    }
    const size_t rows = static_cast<size_t>(std::max(1.0, std::ceil((high - low) / rowStep_)));
    rowHeight_ = (high - low) / static_cast<double>(rows);
    firstRow_ = low + rowHeight_ / 2.0;
    crossings_.resize(rows);

    // Each edge crosses the rows between its ends; a row through a vertex counts the edges
    // that leave it upwards and those that arrive from below once each (half-open), so that
    // the crossings pair up.
    for (const std::vector<double>& polygon : slab.polygons)
    {
      const size_t count = polygon.size() / 2;
      for (size_t a = count - 1, b = 0; b < count; a = b, b++)
      {
        const double xa = polygon[2 * a];
        const double ya = polygon[2 * a + 1];
        const double xb = polygon[2 * b];
        const double yb = polygon[2 * b + 1];
        if (ya == yb)
        {
          continue;
        }
        const double first = std::floor((std::min(ya, yb) - firstRow_) / rowHeight_);
        const double last = std::ceil((std::max(ya, yb) - firstRow_) / rowHeight_);
        if (last < 0 || first > static_cast<double>(rows - 1))
        {
          continue;
        }
        const size_t from = static_cast<size_t>(std::max(0.0, first));
        const size_t to = static_cast<size_t>(std::min(static_cast<double>(rows - 1), last));
        for (size_t i = from; i <= to; i++)
        {
          const double y = firstRow_ + static_cast<double>(i) * rowHeight_;
          if ((ya <= y) != (yb <= y))
          {
            crossings_[i].push_back(xa + (y - ya) * (xb - xa) / (yb - ya));
          }
        }
      }
    }
    for (std::vector<double>& row : crossings_)
    {
      std::sort(row.begin(), row.end());
    }
  }

  void StructureDvhCalculator::ProcessInterval(const double (&base)[3],
                                               const double (&corners)[4][3],
                                               const double (&along)[3], double x1, double x2,
                                               double area)
  {
    // Where the row crosses the planes of the voxel centres and the grid's bounds.
    breaks_.clear();
    breaks_.push_back(x1);
    size_t moving = 0;
    for (size_t axis = 0; axis < 3; axis++)
    {
      if (std::fabs(along[axis]) < 1e-12)
      {
        continue;
      }
      moving++;
      const double size = static_cast<double>(dose_->GetSize(axis));
      const double c1 = base[axis] + x1 * along[axis];
      const double c2 = base[axis] + x2 * along[axis];
      const double low = std::min(c1, c2);
      const double high = std::max(c1, c2);
      const double bounds[2] = {-0.5, size - 0.5};
      for (double bound : bounds)
      {
        if (bound > low && bound < high)
        {
          breaks_.push_back((bound - base[axis]) / along[axis]);
        }
      }
      const double first = std::max(0.0, std::floor(low) + 1.0);
      const double last = std::min(size - 1.0, std::ceil(high) - 1.0);
      for (double m = first; m <= last; m++)
      {
        breaks_.push_back((m - base[axis]) / along[axis]);
      }
    }
    if (moving > 1)
    {
      // Across a dose voxel obliquely, the interpolation is no longer linear along the row.
      for (double x = x1 + rowStep_; x < x2; x += rowStep_)
      {
        breaks_.push_back(x);
      }
    }
    breaks_.push_back(x2);
    std::sort(breaks_.begin(), breaks_.end());

    double previous[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < breaks_.size(); j++)
    {
      const double x = breaks_[j];
      double current[4];
      for (size_t c = 0; c < 4; c++)
      {
        const double voxel[3] = {corners[c][0] + x * along[0], corners[c][1] + x * along[1],
                                 corners[c][2] + x * along[2]};
        current[c] = dose_->Interpolate(voxel);
      }
      if (j > 0)
      {
        const double length = x - breaks_[j - 1];
        if (length > 0)
        {
          const double middle = (x + breaks_[j - 1]) / 2.0;
          const double centre[3] = {base[0] + middle * along[0], base[1] + middle * along[1],
                                    base[2] + middle * along[2]};
          if (!dose_->IsInside(centre))
          {
            histogram_.AddUniform(0, 0, length * area);
          }
          else
          {
            double low = current[0];
            double high = current[0];
            for (size_t c = 0; c < 4; c++)
            {
              low = std::min(low, std::min(current[c], previous[c]));
              high = std::max(high, std::max(current[c], previous[c]));
            }
            histogram_.AddUniform(low, high, length * area);
          }
        }
      }
      std::copy(current, current + 4, previous);
    }
  }

  void StructureDvhCalculator::ProcessRows(const StructureSlabs::Slab& slab, double offset,
                                           double thickness, size_t from, size_t to)
  {
    const PlaneGeometry& plane = slab.plane;
    double point[3];
    ToArray(point, plane.GetOrigin() + plane.GetNormal() * offset);
    double axisX[3];
    double axisY[3];
    double normal[3];
    ToArray(axisX, plane.GetAxisX());
    ToArray(axisY, plane.GetAxisY());
    ToArray(normal, plane.GetNormal());
    double origin[3];
    double alongX[3];
    double alongY[3];
    double alongNormal[3];
    dose_->ToVoxel(origin, point);
    dose_->ToVoxelStep(alongX, axisX);
    dose_->ToVoxelStep(alongY, axisY);
    dose_->ToVoxelStep(alongNormal, normal);

    const double area = rowHeight_ * thickness;
    for (size_t i = from; i < std::min(to, crossings_.size()); i++)
    {
      const std::vector<double>& row = crossings_[i];
      if (row.size() < 2)
      {
        continue;
      }
      const double y = firstRow_ + static_cast<double>(i) * rowHeight_;
      double base[3];
      double corners[4][3];
      for (size_t a = 0; a < 3; a++)
      {
        base[a] = origin[a] + y * alongY[a];
        for (size_t c = 0; c < 4; c++)
        {
          const double dy = (c % 2 == 0 ? -0.5 : 0.5) * rowHeight_;
          const double dn = (c < 2 ? -0.5 : 0.5) * thickness;
          corners[c][a] = base[a] + dy * alongY[a] + dn * alongNormal[a];
        }
      }
      // Inside between the first crossing and the second, the third and the fourth...
      for (size_t k = 0; k + 1 < row.size(); k += 2)
      {
        if (row[k + 1] > row[k])
        {
          ProcessInterval(base, corners, alongX, row[k], row[k + 1], area);
        }
      }
    }
  }

  void StructureDvhCalculator::Step()
  {
    if (IsDone())
    {
      return;
    }
    const StructureSlabs::Slab& slab = slabs_.GetSlabs()[slab_];
    if (preparedSlab_ != slab_)
    {
      PrepareRows(slab);
      preparedSlab_ = slab_;
    }
    const double thickness =
        (slab.highOffset - slab.lowOffset) / static_cast<double>(layerCounts_[slab_]);
    const size_t first = chunk_ * ROWS_PER_STEP;
    ProcessRows(slab, slab.lowOffset + (static_cast<double>(layer_) + 0.5) * thickness, thickness,
                first, first + ROWS_PER_STEP);

    stepsDone_++;
    chunk_++;
    if (chunk_ == chunkCounts_[slab_])
    {
      chunk_ = 0;
      layer_++;
    }
    if (layer_ == layerCounts_[slab_])
    {
      layer_ = 0;
      slab_++;
    }
    if (IsDone())
    {
      histogram_.Finish();
      crossings_.clear();
      crossings_.shrink_to_fit();
    }
  }
} // namespace VelkoraKrale
