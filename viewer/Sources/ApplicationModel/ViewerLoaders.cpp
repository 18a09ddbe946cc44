// The viewer's three loaders and the two volumes they fill.
#include "ApplicationModel/ViewerLoaders.h"

#include "Volumes/DicomInstanceParameters.h"

#include "Logging/Logging.h"

#include <cstdio>
#include <numeric>
#include <vector>

namespace VelkoraKrale
{
  namespace
  {
    // All the CT's traffic goes to the scheduler's high-priority queue.
    const int CT_PRIORITY = -100;

    // The share of the dose's voxels left out at each end of its colour range, so that a few
    // extreme voxels do not wash the rest out.
    const float DOSE_OUTLIERS_HALF_REJECTION_RATE = 0.0005f;

    // Logs `label` and the identifier, or "<unspecified>" without one; whether there is one.
    bool Announce(const char* label, const std::string& identifier)
    {
      LOG(INFO) << label << (identifier.empty() ? std::string("<unspecified>") : identifier);
      return !identifier.empty();
    }

    // The texts of a loader that is not under way: `absent` when it was not asked for, "failed,
    // <why>"; false, leaving `text` alone, for a loader at work or done.
    template <typename Loader>
    bool DescribeIdle(std::string& text, const Loader& loader, bool requested, const char* absent)
    {
      if (!requested)
      {
        text = absent;
        return true;
      }
      if (loader.HasFailed())
      {
        text = "failed, " + loader.GetFailure();
        return true;
      }
      return false;
    }
  } // namespace

  ViewerLoaders::ViewerLoaders(ILoadersContext& context)
      : ct_(std::make_shared<DicomVolumeImage>()), dose_(std::make_shared<DicomVolumeImage>()),
        ctRequested_(false), doseRequested_(false), structuresRequested_(false)
  {
    ctLoader_ = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(context, ct_, true);
    ctLoader_->SetSeriesPriority(CT_PRIORITY);
    ctLoader_->SetSlicesPriority(CT_PRIORITY);
    // The views open at the middle slice: the first downloads are for the slice shown.
    ctLoader_->SetStartAtMiddle(true);

    doseLoader_ = VelkoraMultiframeVolumeLoader::CreateLoader(context, dose_,
                                                              DOSE_OUTLIERS_HALF_REJECTION_RATE);
    structuresLoader_ = DicomStructureSetLoader::Create(context);
  }

  void ViewerLoaders::Launch(const std::string& ctSeries, const std::string& doseInstance,
                             const std::string& structureSetInstance)
  {
    LOG(INFO) << "About to load:";
    ctRequested_ = Announce("  CT       : ", ctSeries);
    if (ctRequested_)
    {
      ctLoader_->LoadSeries(ctSeries);
    }
    doseRequested_ = Announce("  RTDOSE   : ", doseInstance);
    if (doseRequested_)
    {
      doseLoader_->LoadInstance(doseInstance);
    }
    structuresRequested_ = Announce("  RTSTRUCT : : ", structureSetInstance);
    if (structuresRequested_)
    {
      if (ctRequested_)
      {
        // The CT's instances-tags answer holds the slices the contours lie on.
        structuresLoader_->PlaceOnSeries(ctLoader_);
      }
      // Every structure visible from the start.
      structuresLoader_->LoadInstance(structureSetInstance, std::vector<std::string>(1, "*"));
    }
  }

  bool ViewerLoaders::IsFinished() const
  {
    const bool ct = !ctRequested_ || ctLoader_->IsLoadingFinished();
    const bool dose =
        !doseRequested_ || doseLoader_->HasFailed() || doseLoader_->IsPixelDataLoaded();
    const bool structures = !structuresRequested_ || structuresLoader_->HasFailed() ||
                            structuresLoader_->AreStructuresReady();
    return ct && dose && structures;
  }

  bool ViewerLoaders::IsReadyForDoseVolumeHistograms() const
  {
    // Once nothing more comes for the CT, in full quality or not.
    const bool ct = !ctRequested_ || ctLoader_->IsLoadingFinished();
    return ct && doseLoader_->IsPixelDataLoaded() && dose_->HasDicomParameters() &&
           structuresLoader_->AreStructuresReady() && structuresLoader_->HasContent();
  }

  bool ViewerLoaders::HasCtFailed() const
  {
    return ctRequested_ && ctLoader_->HasFailed();
  }

  std::string ViewerLoaders::DescribeCt() const
  {
    const VelkoraSeriesVolumeProgressiveLoader& loader = *ctLoader_;
    if (ctRequested_ && loader.HasFailed())
    {
      return loader.GetFailure(); // "failed, ..." or "cannot be shown, ..."
    }
    std::string idle;
    if (DescribeIdle(idle, loader, ctRequested_, "no CT series given"))
    {
      return idle;
    }
    if (!loader.HasGeometry())
    {
      return "loading";
    }

    std::vector<unsigned int> counts;
    loader.GetSlicesCountByQuality(counts);
    // The slices of the series, not the volume's places: a gap has none.
    const unsigned int total = static_cast<unsigned int>(loader.GetSlicesCount());
    std::string text;
    if (loader.IsVolumeImageReadyInHighQuality() && counts.back() == total)
    {
      text = std::to_string(total) + " slices";
    }
    else if (loader.IsLoadingFinished() && loader.GetFailedSlicesCount() > 0 &&
             std::accumulate(counts.begin(), counts.end(), 0u) == 0)
    {
      return "failed, no slice arrived: " + loader.GetLastSliceFailure();
    }
    else if (loader.IsLoadingFinished())
    {
      text = std::to_string(counts.back()) + " of " + std::to_string(total) +
             " slices at full quality";
    }
    else
    {
      static const char* const QUALITIES[] = {"JPEG 50", "JPEG 90", "exact"};
      text = "loading " + std::to_string(total) + " slices:";
      for (size_t q = counts.size(); q-- > 0;)
      {
        text += " " + std::to_string(counts[q]) + " " + QUALITIES[counts.size() == 1 ? 2 : q];
      }
    }
    if (loader.GetFailedSlicesCount() > 0)
    {
      text += ", " + std::to_string(loader.GetFailedSlicesCount()) + " downloads failed (" +
              loader.GetLastSliceFailure() + ")";
    }
    return text;
  }

  std::string ViewerLoaders::DescribeCtWarnings() const
  {
    std::string text;
    for (const std::string& warning : ctLoader_->GetWarnings())
    {
      text += (text.empty() ? "" : "; ") + warning;
    }
    return text;
  }

  std::string ViewerLoaders::DescribeDose() const
  {
    const VelkoraMultiframeVolumeLoader& loader = *doseLoader_;
    std::string idle;
    if (DescribeIdle(idle, loader, doseRequested_, "no dose in this study"))
    {
      return idle;
    }
    if (!loader.IsPixelDataLoaded() || !dose_->HasDicomParameters())
    {
      return "loading";
    }
    const DicomInstanceParameters& parameters = dose_->GetDicomParameters();
    char text[64];
    snprintf(text, sizeof(text), "up to %.1f %s",
             parameters.ApplyRescaleAndDoseScaling(loader.GetDistributionRawMax()),
             parameters.GetDoseUnits().c_str());
    return text;
  }

  std::string ViewerLoaders::DescribeStructures() const
  {
    const DicomStructureSetLoader& loader = *structuresLoader_;
    std::string idle;
    if (DescribeIdle(idle, loader, structuresRequested_, "no structure set in this study"))
    {
      return idle;
    }
    if (!loader.HasContent())
    {
      return "loading";
    }
    const std::string count = std::to_string(loader.GetContent().GetStructuresCount());
    if (!loader.AreStructuresReady())
    {
      return count + " structures, placing on the CT (" +
             std::to_string(loader.GetCountProcessedInstances()) + " / " +
             std::to_string(loader.GetCountReferencedInstances()) + " slices)";
    }
    return count + " structures";
  }
} // namespace VelkoraKrale
