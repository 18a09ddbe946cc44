// The viewer's three loaders (CT series, RT dose, RT structure set) and the two volumes they
// fill, started on the page's identifiers, and the overlay's account of how far each got.
#pragma once

#include "Loaders/DicomStructureSetLoader.h"
#include "Loaders/VelkoraMultiframeVolumeLoader.h"
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"
#include "Volumes/DicomVolumeImage.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class ILoadersContext;

  class ViewerLoaders
  {
  private:
    std::shared_ptr<DicomVolumeImage> ct_;
    std::shared_ptr<DicomVolumeImage> dose_;
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> ctLoader_;
    std::shared_ptr<VelkoraMultiframeVolumeLoader> doseLoader_;
    std::shared_ptr<DicomStructureSetLoader> structuresLoader_;
    bool ctRequested_;
    bool doseRequested_;
    bool structuresRequested_;

  public:
    // The loaders on `context`, which must outlive them: the CT's traffic in the scheduler's
    // high-priority queue, its first downloads for the middle slice that the views open at; the
    // dose's colour range without the hottest 0.05 % of its voxels.
    explicit ViewerLoaders(ILoadersContext& context);

    // Starts each loader whose identifier is not empty (every structure visible from the
    // start), with the log lines "About to load:" and one per loader.
    void Launch(const std::string& ctSeries, const std::string& doseInstance,
                const std::string& structureSetInstance);

    const std::shared_ptr<DicomVolumeImage>& GetCtVolume() const { return ct_; }

    const std::shared_ptr<DicomVolumeImage>& GetDoseVolume() const { return dose_; }

    const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& GetCtLoader() const
    {
      return ctLoader_;
    }

    const std::shared_ptr<VelkoraMultiframeVolumeLoader>& GetDoseLoader() const
    {
      return doseLoader_;
    }

    const std::shared_ptr<DicomStructureSetLoader>& GetStructuresLoader() const
    {
      return structuresLoader_;
    }

    // Each launched loader has finished, in success or failure: the overlay stops changing.
    bool IsFinished() const;

    // The dose's voxels and the structures are in, and the CT has finished (or is not loaded):
    // the dose-volume histograms can start without slowing the loading down.
    bool IsReadyForDoseVolumeHistograms() const;

    // The CT was launched and has failed as a whole.
    bool HasCtFailed() const;

    // "no CT series given", "loading", "failed, <why>", "cannot be shown, <why>", "loading 120
    // slices: 3 exact 40 JPEG 90 77 JPEG 50" (", 2 downloads failed (<why>)"), "120 slices", and
    // once nothing more comes: "118 of 120 slices at full quality, ...", "failed, no slice
    // arrived: <why>".
    std::string DescribeCt() const;

    // What was left out of the CT series and where its gaps are ("CT has a gap at z = 12.5 mm"),
    // joined by "; "; empty for a regular series.
    std::string DescribeCtWarnings() const;

    // "no dose in this study", "loading", "failed, <why>", "up to 63.2 GY" (the highest voxel in
    // the dose units).
    std::string DescribeDose() const;

    // "no structure set in this study", "loading", "failed, <why>", "16 structures, placing on
    // the CT (3 / 120 slices)", "16 structures".
    std::string DescribeStructures() const;
  };
} // namespace VelkoraKrale
