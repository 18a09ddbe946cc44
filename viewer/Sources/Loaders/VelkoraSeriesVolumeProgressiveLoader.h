// The CT loader: reads the tags of every instance of a series at once, lays the slices out as a
// volume, then fills it nearest the axial view's slice first, from coarse JPEG previews to the
// exact pixels.
#pragma once

#include "Geometry/VolumeImageGeometry.h"
#include "Loaders/BasicFetchingItemsSorter.h"
#include "Loaders/IFetchingStrategy.h"
#include "Loaders/ILoadersContext.h"
#include "Messages/IObservable.h"
#include "Messages/ObserverBase.h"
#include "Messages/OriginMessage.h"
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/VelkoraRestApiCommand.h"
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/DicomVolumeImage.h"
#include "Volumes/IGeometryProvider.h"
#include "Volumes/IVolumeSlicer.h"

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class SlicesSorter;

  class VelkoraSeriesVolumeProgressiveLoader
      : public ObserverBase<VelkoraSeriesVolumeProgressiveLoader>,
        public IObservable,
        public IGeometryProvider,
        public IVolumeSlicer
  {
  public:
    // Every planned slice has arrived at its best quality.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, VolumeImageReadyInHighQuality,
                                 VelkoraSeriesVolumeProgressiveLoader);

    // The series cannot be shown (its tags did not load or describe no volume): no geometry comes.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, SeriesFailed,
                                 VelkoraSeriesVolumeProgressiveLoader);

    // JPEG at quality 50, JPEG at quality 90, exact pixels.
    static constexpr unsigned int QUALITY_00 = 0;
    static constexpr unsigned int QUALITY_01 = 1;
    static constexpr unsigned int QUALITY_02 = 2;

    // The geometry of the series, and the parameters and revision of each slice in volume order.
    // A series of irregular slices stacks on the smallest regular step that covers it: a missing
    // slice leaves a gap (a place without parameters), and the slices that do not fit the stack
    // (another orientation, size, pixel format or spacing than most, or off the step) are left
    // out with a warning.
    class SeriesGeometry
    {
    private:
      std::unique_ptr<VolumeImageGeometry> geometry_;
      std::vector<std::unique_ptr<DicomInstanceParameters>> slices_; // null at a gap
      std::vector<uint64_t> slicesRevision_;
      size_t instancesCount_ = 0;
      std::vector<std::string> warnings_;

      // Leaves out the slices unlike the majority, with a warning for each reason.
      void KeepMajority(std::vector<const DicomInstanceParameters*>& slices);

      void DescribeGaps();

    public:
      // From the sorter's slices (their payloads are DicomInstanceParameters). A series of which
      // nothing regular is left fails with ErrorCode_BadGeometry, the details saying why in a
      // user's words.
      void ComputeGeometry(SlicesSorter& slices);

      bool HasGeometry() const { return geometry_ != nullptr; }

      const VolumeImageGeometry& GetImageGeometry() const;

      // The places of the volume, gaps included.
      size_t GetSlicesCount() const { return slices_.size(); }

      // The slices of the series that the volume holds.
      size_t GetInstancesCount() const { return instancesCount_; }

      // False at a gap.
      bool HasSlice(size_t index) const;

      // ErrorCode_InexistentItem at a gap.
      const DicomInstanceParameters& GetSliceParameters(size_t index) const;

      uint64_t GetSliceRevision(size_t index) const;

      void IncrementSliceRevision(size_t index);

      void CheckSliceIndex(size_t index) const;

      // What was left out, and where the gaps are, for the user.
      const std::vector<std::string>& GetWarnings() const { return warnings_; }
    };

  private:
    ILoadersContext& context_;
    bool active_;
    bool progressiveQuality_;
    bool startAtMiddle_;
    unsigned int simultaneousDownloads_;
    SeriesGeometry seriesGeometry_;
    std::shared_ptr<DicomVolumeImage> volume_;
    BasicFetchingItemsSorter::Factory sorterFactory_;
    std::unique_ptr<IFetchingStrategy> strategy_;
    std::vector<unsigned int> slicesQuality_;
    std::vector<bool> slicesLoaded_; // whether any quality has arrived
    bool volumeImageReadyInHighQuality_;
    int seriesPriority_;
    int slicesPriority_;
    unsigned int failedSlices_;
    unsigned int slicesInFlight_;
    bool planExhausted_;
    std::string failure_; // why the series cannot be shown
    std::string lastSliceFailure_;

    VelkoraSeriesVolumeProgressiveLoader(ILoadersContext& context,
                                         const std::shared_ptr<DicomVolumeImage>& volume,
                                         bool progressiveQuality);

    void ScheduleNextSliceDownload();

    // Once the last download has been answered: whether every slice arrived at its best quality.
    void CheckFinished();

    void BuildVolume(const Json::Value& body);

    void FillGaps();

    void SetSliceContent(unsigned int sliceIndex, const Velkora::ImageAccessor& image,
                         unsigned int quality);

    void LoadGeometry(const VelkoraRestApiCommand::SuccessMessage& message);

    void LoadBestQualitySliceContent(const GetVelkoraImageCommand::SuccessMessage& message);

    void LoadJpegSliceContent(const GetVelkoraWebViewerJpegCommand::SuccessMessage& message);

    void HandleFailure(const OracleCommandExceptionMessage& message);

  public:
    // Subscribed to the answers of its own commands on `context`, which must outlive it.
    static std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>
    CreateLoader(ILoadersContext& context, const std::shared_ptr<DicomVolumeImage>& volume,
                 bool progressiveQuality);

    ~VelkoraSeriesVolumeProgressiveLoader() override;

    void SetSeriesPriority(int priority) { seriesPriority_ = priority; }

    void SetSlicesPriority(int priority) { slicesPriority_ = priority; }

    // Whether the first downloads, which leave with the geometry before any view has cut a
    // slice, are planned around the middle slice (where the views open) or around slice 0.
    // Before LoadSeries' answer.
    void SetStartAtMiddle(bool startAtMiddle) { startAtMiddle_ = startAtMiddle; }

    // Once only (ErrorCode_BadSequenceOfCalls afterwards).
    void LoadSeries(const std::string& seriesId);

    // Every slice arrived at its best quality.
    bool IsVolumeImageReadyInHighQuality() const { return volumeImageReadyInHighQuality_; }

    // Nothing more will arrive: the series failed, or every planned download was answered.
    bool IsLoadingFinished() const
    {
      return HasFailed() || (planExhausted_ && slicesInFlight_ == 0);
    }

    // The slices of the series that the volume holds (its depth counts the gaps too).
    size_t GetSlicesCount() const { return seriesGeometry_.GetInstancesCount(); }

    // What was left out of the series, and its gaps.
    const std::vector<std::string>& GetWarnings() const { return seriesGeometry_.GetWarnings(); }

    // The slice downloads that failed: each is lost (never retried), and the next one starts.
    unsigned int GetFailedSlicesCount() const { return failedSlices_; }

    // Why the last slice download failed, in a user's words.
    const std::string& GetLastSliceFailure() const { return lastSliceFailure_; }

    // Whether the series cannot be shown, and why in a user's words (then nothing loads).
    bool HasFailed() const { return !failure_.empty(); }

    const std::string& GetFailure() const { return failure_; }

    // How many slices hold each quality so far, indexed by quality (exact pixels last).
    void GetSlicesCountByQuality(std::vector<unsigned int>& target) const;

    bool HasGeometry() const override { return seriesGeometry_.HasGeometry(); }

    // The slices of the series in volume order, once the geometry is known.
    const SeriesGeometry& GetSeriesGeometry() const { return seriesGeometry_; }

    const VolumeImageGeometry& GetImageGeometry() const override;

    // Cutting the axial view's plane also steers the downloads towards that slice.
    std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry& cuttingPlane) override;
  };
} // namespace VelkoraKrale
