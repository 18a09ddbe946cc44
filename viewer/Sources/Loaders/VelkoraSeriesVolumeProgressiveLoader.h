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

    // JPEG at quality 50, JPEG at quality 90, exact pixels.
    static constexpr unsigned int QUALITY_00 = 0;
    static constexpr unsigned int QUALITY_01 = 1;
    static constexpr unsigned int QUALITY_02 = 2;

    // The geometry of the series, and the parameters and revision of each slice in volume order.
    class SeriesGeometry
    {
    private:
      std::unique_ptr<VolumeImageGeometry> geometry_;
      std::vector<std::unique_ptr<DicomInstanceParameters>> slices_;
      std::vector<uint64_t> slicesRevision_;

      static void CheckSlicesAreCompatible(const std::vector<const DicomInstanceParameters*>& s);

    public:
      // From the sorter's slices (their payloads are DicomInstanceParameters); failures carry
      // the text of the inconsistency found.
      void ComputeGeometry(SlicesSorter& slices);

      bool HasGeometry() const { return geometry_ != nullptr; }

      const VolumeImageGeometry& GetImageGeometry() const;

      size_t GetSlicesCount() const { return slices_.size(); }

      const DicomInstanceParameters& GetSliceParameters(size_t index) const;

      uint64_t GetSliceRevision(size_t index) const;

      void IncrementSliceRevision(size_t index);

      void CheckSliceIndex(size_t index) const;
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
    std::string failure_; // why the series' tags did not load

    VelkoraSeriesVolumeProgressiveLoader(ILoadersContext& context,
                                         const std::shared_ptr<DicomVolumeImage>& volume,
                                         bool progressiveQuality);

    void ScheduleNextSliceDownload();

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

    bool IsVolumeImageReadyInHighQuality() const { return volumeImageReadyInHighQuality_; }

    // The slice downloads that failed: each is lost (never retried), and the next one starts.
    unsigned int GetFailedSlicesCount() const { return failedSlices_; }

    // Whether the series' tags failed to load, and why (then nothing loads).
    bool HasFailed() const { return !failure_.empty(); }

    const std::string& GetFailure() const { return failure_; }

    // How many slices hold each quality so far, indexed by quality (exact pixels last).
    void GetSlicesCountByQuality(std::vector<unsigned int>& target) const;

    bool HasGeometry() const override { return seriesGeometry_.HasGeometry(); }

    const VolumeImageGeometry& GetImageGeometry() const override;

    // Cutting the axial view's plane also steers the downloads towards that slice.
    std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry& cuttingPlane) override;
  };
} // namespace VelkoraKrale
