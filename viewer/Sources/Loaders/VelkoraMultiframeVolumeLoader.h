// The RT dose loader: turns one multi-frame instance into a volume with four REST requests (its
// tags, its transfer syntax, its grid frame offsets and its whole uncompressed pixel data).
#pragma once

#include "Loaders/LoaderStateMachine.h"
#include "Messages/IObservable.h"
#include "Volumes/DicomVolumeImage.h"
#include "Volumes/IGeometryProvider.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class DicomInstanceParameters;

  class VelkoraMultiframeVolumeLoader : public LoaderStateMachine,
                                        public IObservable,
                                        public IGeometryProvider
  {
  private:
    class LoadGeometry;
    class LoadRTDoseGeometry;
    class LoadTransferSyntax;
    class LoadUncompressedPixelData;

    std::shared_ptr<DicomVolumeImage> volume_;
    bool framesReversed_;
    std::string instanceId_;
    std::string transferSyntaxUid_;
    bool pixelDataLoaded_;
    bool pixelDataRequested_;
    float outliersHalfRejectionRate_;
    float distributionRawMin_;
    float distributionRawMax_;
    float computedDistributionMin_;
    float computedDistributionMax_;

    VelkoraMultiframeVolumeLoader(ILoadersContext& context,
                                  const std::shared_ptr<DicomVolumeImage>& volume,
                                  float outliersHalfRejectionRate);

    void SetGeometry(const Velkora::DicomMap& tags);

    void SetTransferSyntax(const std::string& transferSyntaxUid);

    void ScheduleFrameDownloads();

    // Frames one after another, rows top to bottom, little-endian values.
    template <typename T>
    void CopyPixelData(const std::string& pixelData);

    template <typename T>
    void ComputeDistribution();

    // The volume's display range, from the distribution just computed.
    void SetDisplayRange();

    void SetUncompressedPixelData(const std::string& pixelData);

  public:
    // Subscribed as a state machine on `context`, which must outlive it. A null volume raises
    // ErrorCode_NullPointer. `outliersHalfRejectionRate` is the share of voxels left out at each
    // end of the robust range (the viewer passes 0.0005).
    static std::shared_ptr<VelkoraMultiframeVolumeLoader>
    CreateLoader(ILoadersContext& context, const std::shared_ptr<DicomVolumeImage>& volume,
                 float outliersHalfRejectionRate);

    ~VelkoraMultiframeVolumeLoader() override;

    // Once only (ErrorCode_BadSequenceOfCalls afterwards): `instanceId` is the server's
    // identifier of the dose instance.
    void LoadInstance(const std::string& instanceId);

    // ErrorCode_BadSequenceOfCalls, logged, before LoadInstance.
    const std::string& GetInstanceId() const;

    bool IsPixelDataLoaded() const { return pixelDataLoaded_; }

    bool IsFramesReversed() const { return framesReversed_; }

    // The smallest and largest stored values (0 until the pixel data is in).
    float GetDistributionRawMin() const { return distributionRawMin_; }

    float GetDistributionRawMax() const { return distributionRawMax_; }

    // The same without the outliersHalfRejectionRate share of voxels at each end. The volume's
    // display range runs from the raw minimum to this maximum, in the dose's units.
    float GetComputedDistributionMin() const { return computedDistributionMin_; }

    float GetComputedDistributionMax() const { return computedDistributionMax_; }

    bool HasGeometry() const override { return volume_->HasGeometry(); }

    const VolumeImageGeometry& GetImageGeometry() const override { return volume_->GetGeometry(); }
  };
} // namespace VelkoraKrale
