// The dose-volume histogram of one structure, computed a few rows of a slab layer at a time so
// that a caller
// can spread the work between the frames of a page.
#pragma once

#include "Volumes/DoseGrid.h"
#include "Volumes/DoseVolumeHistogram.h"
#include "Volumes/StructureSlabs.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class DicomStructureSet;

  // Each slab (StructureSlabs) is cut into layers along its normal, at most half a dose voxel
  // thick, and each layer into rows across its plane, of a height that resolves the structure
  // (at most half a dose voxel, and at most 1/128 of the structure's width). Along a row the
  // contours are followed exactly: the row is cut where the contours' edges cross it (inside
  // by the even-odd rule, so that inner contours are holes) and where it crosses the planes of
  // the dose voxels' centres, between which the trilinear interpolation of the dose is linear
  // along the row. Each piece adds its volume to the histogram spread evenly between the
  // lowest and the highest dose at its corners (the row's and the layer's extent included).
  // The dose is 0 outside the dose grid's voxels.
  class StructureDvhCalculator
  {
  private:
    std::shared_ptr<const DoseGrid> dose_;
    StructureSlabs slabs_;
    DoseVolumeHistogram histogram_;
    double rowStep_;
    double layerStep_;
    std::vector<size_t> layerCounts_;
    std::vector<size_t> chunkCounts_; // per slab, the steps of one layer
    size_t stepsCount_;
    size_t stepsDone_;
    size_t slab_;
    size_t layer_;
    size_t chunk_;

    // The rows of the slab being processed, with the sorted crossings of each.
    size_t preparedSlab_;
    double firstRow_;
    double rowHeight_;
    std::vector<std::vector<double>> crossings_;
    std::vector<double> breaks_; // where the interval being processed is cut

    void ChooseSteps();

    void PrepareRows(const StructureSlabs::Slab& slab);

    void ProcessRows(const StructureSlabs::Slab& slab, double offset, double thickness, size_t from,
                     size_t to);

    void ProcessInterval(const double (&base)[3], const double (&corners)[4][3],
                         const double (&along)[3], double x1, double x2, double area);

  public:
    // Few enough for a step to take well under a millisecond on a body outline.
    static const size_t ROWS_PER_STEP = 16;

    // Structure `index` of `set` in `dose`; ErrorCode_ParameterOutOfRange for an index beyond
    // the set's count or a bin width <= 0.
    StructureDvhCalculator(const DicomStructureSet& set, size_t index,
                           std::shared_ptr<const DoseGrid> dose, double binWidth);

    // False for a structure without a closed planar contour: it has no volume.
    bool HasContours() const { return !slabs_.IsEmpty(); }

    bool IsDone() const { return stepsDone_ == stepsCount_; }

    // Rows of a layer of a slab, at most ROWS_PER_STEP of them; nothing once done.
    void Step();

    size_t GetStepsCount() const { return stepsCount_; }

    size_t GetStepsDone() const { return stepsDone_; }

    // The in-plane row height and the layer thickness chosen (mm).
    double GetRowStep() const { return rowStep_; }

    double GetLayerStep() const { return layerStep_; }

    // Finished once IsDone().
    const DoseVolumeHistogram& GetHistogram() const { return histogram_; }
  };
} // namespace VelkoraKrale
