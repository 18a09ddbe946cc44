// The viewer's three loaders and the two volumes they fill.
#include "ApplicationModel/ViewerLoaders.h"

#include "Volumes/DicomInstanceParameters.h"

#include "Logging/Logging.h"

#include <cstdio>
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

    if (ctSeries.empty())
    {
      LOG(INFO) << "  CT       : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  CT       : " << ctSeries;
      ctRequested_ = true;
      ctLoader_->LoadSeries(ctSeries);
    }

    if (doseInstance.empty())
    {
      LOG(INFO) << "  RTDOSE   : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  RTDOSE   : " << doseInstance;
      doseRequested_ = true;
      doseLoader_->LoadInstance(doseInstance);
    }

    if (structureSetInstance.empty())
    {
      LOG(INFO) << "  RTSTRUCT : : <unspecified>";
    }
    else
    {
      LOG(INFO) << "  RTSTRUCT : : " << structureSetInstance;
      structuresRequested_ = true;
      // Every structure visible from the start.
      structuresLoader_->LoadInstance(structureSetInstance, std::vector<std::string>(1, "*"));
    }
  }

  bool ViewerLoaders::IsFinished() const
  {
    const bool ct =
        !ctRequested_ || ctLoader_->HasFailed() || ctLoader_->IsVolumeImageReadyInHighQuality();
    const bool dose =
        !doseRequested_ || doseLoader_->HasFailed() || doseLoader_->IsPixelDataLoaded();
    const bool structures = !structuresRequested_ || structuresLoader_->HasFailed() ||
                            structuresLoader_->AreStructuresReady();
    return ct && dose && structures;
  }

  bool ViewerLoaders::HasCtFailed() const
  {
    return ctRequested_ && ctLoader_->HasFailed();
  }

  std::string ViewerLoaders::DescribeCt() const
  {
    const VelkoraSeriesVolumeProgressiveLoader& loader = *ctLoader_;
    if (!ctRequested_)
    {
      return "none";
    }
    if (loader.HasFailed())
    {
      return "failed, " + loader.GetFailure();
    }
    if (!loader.HasGeometry())
    {
      return "loading";
    }

    std::vector<unsigned int> counts;
    loader.GetSlicesCountByQuality(counts);
    const unsigned int total = loader.GetImageGeometry().GetDepth();
    std::string text;
    if (loader.IsVolumeImageReadyInHighQuality() && counts.back() == total)
    {
      text = std::to_string(total) + " slices";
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
      text += ", " + std::to_string(loader.GetFailedSlicesCount()) + " downloads failed";
    }
    return text;
  }

  std::string ViewerLoaders::DescribeDose() const
  {
    const VelkoraMultiframeVolumeLoader& loader = *doseLoader_;
    if (!doseRequested_)
    {
      return "none";
    }
    if (loader.HasFailed())
    {
      return "failed, " + loader.GetFailure();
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
    if (!structuresRequested_)
    {
      return "none";
    }
    if (loader.HasFailed())
    {
      return "failed, " + loader.GetFailure();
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
