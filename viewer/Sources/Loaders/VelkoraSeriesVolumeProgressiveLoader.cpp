#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"

#include "Core/SingleValueObject.h"
#include "Core/VelkoraAssert.h"
#include "DicomFormat/DicomMap.h"
#include "Geometry/SlicesSorter.h"
#include "Geometry/SpatialToolbox.h"
#include "Geometry/VectorMath.h"
#include "Images/ImageProcessing.h"
#include "Loaders/BasicFetchingStrategy.h"
#include "Logging/Logging.h"
#include "Volumes/DicomVolumeImageMPRSlicer.h"

#include <json/value.h>

namespace VelkoraKrale
{
  namespace
  {
    typedef Velkora::SingleValueObject<unsigned int> SliceIndexPayload;

    const double PIXEL_SPACING_TOLERANCE = 1.1920928955078125e-06;

    void ThrowGeometryError(Velkora::ErrorCode code, const char* text)
    {
      throw Velkora::VelkoraException(code, text, false);
    }

    unsigned int GetSliceIndex(const IOracleCommand& command)
    {
      return dynamic_cast<const SliceIndexPayload&>(command.GetPayload()).GetValue();
    }
  } // namespace

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::CheckSlicesAreCompatible(
      const std::vector<const DicomInstanceParameters*>& slices)
  {
    for (size_t i = 0; i < slices.size(); i++)
    {
      if (slices[i]->GetNumberOfFrames() != 1)
      {
        ThrowGeometryError(Velkora::ErrorCode_BadGeometry,
                           "This class does not support multi-frame images");
      }
    }

    for (size_t i = 1; i < slices.size(); i++)
    {
      const DicomInstanceParameters& a = *slices[i - 1];
      const DicomInstanceParameters& b = *slices[i];
      if (!SpatialToolbox::IsParallel(a.GetGeometry().GetNormal(), b.GetGeometry().GetNormal()))
      {
        ThrowGeometryError(Velkora::ErrorCode_BadGeometry,
                           "A slice in the volume image is not parallel to the others");
      }
      if (a.GetExpectedPixelFormat() != b.GetExpectedPixelFormat())
      {
        ThrowGeometryError(Velkora::ErrorCode_IncompatibleImageFormat,
                           "The pixel format changes across the slices of the volume image");
      }
      if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
      {
        ThrowGeometryError(Velkora::ErrorCode_IncompatibleImageSize,
                           "The width/height of slices are not constant in the volume image");
      }
      if (!VectorMath::IsNear(a.GetPixelSpacingX(), b.GetPixelSpacingX(),
                              PIXEL_SPACING_TOLERANCE) ||
          !VectorMath::IsNear(a.GetPixelSpacingY(), b.GetPixelSpacingY(), PIXEL_SPACING_TOLERANCE))
      {
        ThrowGeometryError(Velkora::ErrorCode_BadGeometry,
                           "The pixel spacing of the slices change across the volume image");
      }
    }
  }

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::ComputeGeometry(SlicesSorter& slices)
  {
    geometry_.reset();
    slices_.clear();
    slicesRevision_.clear();

    if (slices.GetCount() == 0)
    {
      geometry_ = std::make_unique<VolumeImageGeometry>();
      return;
    }

    if (!slices.Sort())
    {
      ThrowGeometryError(Velkora::ErrorCode_ParameterOutOfRange,
                         "Cannot sort the 3D slices of a DICOM series");
    }

    std::vector<const DicomInstanceParameters*> sorted;
    sorted.reserve(slices.GetCount());
    for (size_t i = 0; i < slices.GetCount(); i++)
    {
      sorted.push_back(&dynamic_cast<const DicomInstanceParameters&>(slices.GetPayload(i)));
    }
    CheckSlicesAreCompatible(sorted);

    double spacing;
    if (!slices.ComputeSpacingBetweenSlices(spacing))
    {
      ThrowGeometryError(Velkora::ErrorCode_BadGeometry,
                         "The origins of the slices of a volume image are not regularly spaced");
    }
    LOG(TRACE) << "Computed spacing between slices: " << spacing;

    const DicomInstanceParameters& first = *sorted.front();
    auto geometry = std::make_unique<VolumeImageGeometry>();
    geometry->SetVoxelCounts(first.GetWidth(), first.GetHeight(),
                             static_cast<uint32_t>(sorted.size()));
    geometry->SetAxialPlane(slices.GetPlane(0));
    geometry->SetVoxelSize(first.GetPixelSpacingX(), first.GetPixelSpacingY(), spacing);

    for (const DicomInstanceParameters* slice : sorted)
    {
      slices_.push_back(std::make_unique<DicomInstanceParameters>(*slice));
    }
    slicesRevision_.assign(sorted.size(), 0);
    geometry_ = std::move(geometry);
  }

  const VolumeImageGeometry&
  VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::GetImageGeometry() const
  {
    VELKORA_THROW_IF("VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry", !HasGeometry(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *geometry_;
  }

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::CheckSliceIndex(size_t index) const
  {
    if (!HasGeometry())
    {
      LOG(ERROR) << "VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::CheckSliceIndex("
                    "size_t index): (!HasGeometry())";
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    if (index >= slices_.size())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  const DicomInstanceParameters&
  VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::GetSliceParameters(size_t index) const
  {
    CheckSliceIndex(index);
    return *slices_[index];
  }

  uint64_t
  VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::GetSliceRevision(size_t index) const
  {
    CheckSliceIndex(index);
    return slicesRevision_[index];
  }

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::IncrementSliceRevision(size_t index)
  {
    CheckSliceIndex(index);
    slicesRevision_[index]++;
  }

  VelkoraSeriesVolumeProgressiveLoader::VelkoraSeriesVolumeProgressiveLoader(
      ILoadersContext& context, const std::shared_ptr<DicomVolumeImage>& volume,
      bool progressiveQuality)
      : context_(context), active_(false), progressiveQuality_(progressiveQuality),
        startAtMiddle_(false), simultaneousDownloads_(4), volume_(volume),
        volumeImageReadyInHighQuality_(false), seriesPriority_(0), slicesPriority_(0),
        failedSlices_(0)
  {
    if (volume_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
  }

  std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>
  VelkoraSeriesVolumeProgressiveLoader::CreateLoader(
      ILoadersContext& context, const std::shared_ptr<DicomVolumeImage>& volume,
      bool progressiveQuality)
  {
    std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader> loader(
        new VelkoraSeriesVolumeProgressiveLoader(context, volume, progressiveQuality));

    std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
    IObservable& answers = lock->GetAnswerObservable();
    loader->Subscribe(answers, &VelkoraSeriesVolumeProgressiveLoader::LoadGeometry);
    loader->Subscribe(answers, &VelkoraSeriesVolumeProgressiveLoader::LoadBestQualitySliceContent);
    loader->Subscribe(answers, &VelkoraSeriesVolumeProgressiveLoader::LoadJpegSliceContent);
    // A failed download must not leave one request fewer in flight for good, nor a failed
    // series look like one that is still loading.
    loader->Subscribe(answers, &VelkoraSeriesVolumeProgressiveLoader::HandleFailure);
    return loader;
  }

  VelkoraSeriesVolumeProgressiveLoader::~VelkoraSeriesVolumeProgressiveLoader()
  {
    LOG(TRACE) << "VelkoraSeriesVolumeProgressiveLoader::~VelkoraSeriesVolumeProgressiveLoader()";
  }

  void VelkoraSeriesVolumeProgressiveLoader::LoadSeries(const std::string& seriesId)
  {
    if (active_)
    {
      LOG(ERROR) << "VelkoraSeriesVolumeProgressiveLoader::LoadSeries(const std::string& "
                    "seriesId): (active_)";
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    active_ = true;

    auto command = std::make_unique<VelkoraRestApiCommand>();
    command->SetUri("/series/" + seriesId + "/instances-tags");
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(SharedSelf(), seriesPriority_, command.release());
  }

  void VelkoraSeriesVolumeProgressiveLoader::LoadGeometry(
      const VelkoraRestApiCommand::SuccessMessage& message)
  {
    Json::Value body;
    message.ParseJsonBody(body);
    if (body.type() != Json::objectValue)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadJson,
                                      "JSON body should be an object value", false);
    }

    SlicesSorter slices;
    slices.Reserve(body.size());
    for (const std::string& instanceId : body.getMemberNames())
    {
      Velkora::DicomMap tags;
      tags.ReadFromTagsJson(body[instanceId], false, false);
      auto parameters = std::make_unique<DicomInstanceParameters>(tags);
      parameters->SetInstanceId(instanceId);
      const PlaneGeometry plane = parameters->GetGeometry();
      slices.Add(plane, parameters.release());
    }

    seriesGeometry_.ComputeGeometry(slices);
    const size_t count = seriesGeometry_.GetSlicesCount();

    if (count == 0)
    {
      volume_->Initialize(seriesGeometry_.GetImageGeometry(), Velkora::PixelFormat_Grayscale8,
                          false);
    }
    else
    {
      const DicomInstanceParameters& first = seriesGeometry_.GetSliceParameters(0);
      volume_->Initialize(seriesGeometry_.GetImageGeometry(), first.GetExpectedPixelFormat(),
                          false);
      volume_->StoreDicomParameters(first);
      volume_->GetPixelData().Clear();

      const unsigned int start = startAtMiddle_ ? static_cast<unsigned int>(count / 2) : 0;
      strategy_ = std::make_unique<BasicFetchingStrategy>(
          sorterFactory_.CreateSorter(static_cast<unsigned int>(count)),
          progressiveQuality_ ? QUALITY_02 : QUALITY_00, start);

      for (unsigned int i = 0; i < simultaneousDownloads_; i++)
      {
        ScheduleNextSliceDownload();
      }
    }

    slicesQuality_.resize(count, QUALITY_00);
    slicesLoaded_.resize(count, false);
    Broadcast(DicomVolumeImage::GeometryReadyMessage(*volume_));
  }

  void VelkoraSeriesVolumeProgressiveLoader::ScheduleNextSliceDownload()
  {
    unsigned int sliceIndex = 0, quality = 0;
    if (strategy_ == nullptr || !strategy_->TakeNext(sliceIndex, quality))
    {
      if (!volumeImageReadyInHighQuality_)
      {
        volumeImageReadyInHighQuality_ = true;
        Broadcast(VolumeImageReadyInHighQuality(*this));
      }
      return;
    }

    if (!progressiveQuality_)
    {
      VELKORA_ASSERT_MSG(quality == QUALITY_00,
                         "INTERNAL ERROR. quality != QUALITY_00 in "
                         "VelkoraSeriesVolumeProgressiveLoader::ScheduleNextSliceDownload");
    }

    const DicomInstanceParameters& slice = seriesGeometry_.GetSliceParameters(sliceIndex);
    const std::string& instanceId = slice.GetInstanceId();
    if (instanceId.empty())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    std::unique_ptr<OracleCommandBase> command;
    if (!progressiveQuality_ || quality == QUALITY_02)
    {
      auto image = std::make_unique<GetVelkoraImageCommand>();
      image->SetHttpHeader("Accept-Encoding", "gzip");
      image->SetHttpHeader("Accept", "image/x-portable-arbitrarymap");
      image->SetInstanceUri(instanceId, slice.GetExpectedPixelFormat());
      command = std::move(image);
    }
    else
    {
      auto jpeg = std::make_unique<GetVelkoraWebViewerJpegCommand>();
      jpeg->SetInstance(instanceId);
      jpeg->SetFrame(0);
      jpeg->SetQuality(quality == QUALITY_00 ? 50 : 90);
      jpeg->SetExpectedPixelFormat(slice.GetExpectedPixelFormat());
      LOG(TRACE) << "VelkoraSeriesVolumeProgressiveLoader.ScheduleNextSliceDownload()"
                 << " sliceIndex = " << sliceIndex << " slice quality = " << quality;
      command = std::move(jpeg);
    }

    command->AttachPayload(new SliceIndexPayload(sliceIndex));
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(SharedSelf(), slicesPriority_, command.release());
  }

  void VelkoraSeriesVolumeProgressiveLoader::SetSliceContent(unsigned int sliceIndex,
                                                             const Velkora::ImageAccessor& image,
                                                             unsigned int quality)
  {
    VELKORA_ASSERT(sliceIndex < slicesQuality_.size() &&
                   slicesQuality_.size() == volume_->GetPixelData().GetDepth());

    if (!progressiveQuality_)
    {
      VELKORA_ASSERT(quality == QUALITY_00);
      VELKORA_ASSERT(slicesQuality_[sliceIndex] == QUALITY_00);
    }

    // A late preview never overwrites better pixels, but still keeps the downloads flowing.
    if (quality >= slicesQuality_[sliceIndex])
    {
      {
        VoxelBuffer::SliceWriter writer(volume_->GetPixelData(), sliceIndex);
        Velkora::CopyImage(writer.GetAccessor(), image);
      }
      volume_->IncrementRevision();
      seriesGeometry_.IncrementSliceRevision(sliceIndex);
      slicesQuality_[sliceIndex] = quality;
      slicesLoaded_[sliceIndex] = true;
      Broadcast(DicomVolumeImage::ContentUpdatedMessage(*volume_));
    }

    LOG(TRACE) << "SetSliceContent sliceIndex = " << sliceIndex << " -- will "
               << " now call ScheduleNextSliceDownload()";
    ScheduleNextSliceDownload();
  }

  void VelkoraSeriesVolumeProgressiveLoader::LoadBestQualitySliceContent(
      const GetVelkoraImageCommand::SuccessMessage& message)
  {
    const unsigned int quality = progressiveQuality_ ? QUALITY_02 : QUALITY_00;
    SetSliceContent(GetSliceIndex(message.GetSource()), message.GetImage(), quality);
  }

  void VelkoraSeriesVolumeProgressiveLoader::LoadJpegSliceContent(
      const GetVelkoraWebViewerJpegCommand::SuccessMessage& message)
  {
    VELKORA_ASSERT_MSG(progressiveQuality_,
                       "INTERNAL ERROR: VelkoraSeriesVolumeProgressiveLoader::LoadJpegSliceContent"
                       " called while progressiveQuality_ is false!");
    LOG(TRACE) << "VelkoraSeriesVolumeProgressiveLoader::LoadJpegSliceContent";

    unsigned int quality;
    switch (message.GetSource().GetQuality())
    {
    case 50:
      quality = QUALITY_00;
      break;
    case 90:
      quality = QUALITY_01;
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }
    SetSliceContent(GetSliceIndex(message.GetSource()), message.GetImage(), quality);
  }

  void
  VelkoraSeriesVolumeProgressiveLoader::HandleFailure(const OracleCommandExceptionMessage& message)
  {
    const Velkora::VelkoraException& e = message.GetException();
    if (message.GetSource().GetKind() == IOracleCommand::Type_VelkoraRestApi)
    {
      failure_ = std::string("the series' tags did not load: ") + e.What();
      LOG(ERROR) << "VelkoraSeriesVolumeProgressiveLoader: " << failure_;
      return;
    }

    failedSlices_++;
    LOG(WARNING) << "VelkoraSeriesVolumeProgressiveLoader: a slice download failed (" << e.What()
                 << "); " << failedSlices_ << " so far";
    ScheduleNextSliceDownload();
  }

  void VelkoraSeriesVolumeProgressiveLoader::GetSlicesCountByQuality(
      std::vector<unsigned int>& target) const
  {
    target.assign(progressiveQuality_ ? 3 : 1, 0);
    for (size_t i = 0; i < slicesQuality_.size(); i++)
    {
      if (slicesLoaded_[i])
      {
        target[slicesQuality_[i]]++;
      }
    }
  }

  const VolumeImageGeometry& VelkoraSeriesVolumeProgressiveLoader::GetImageGeometry() const
  {
    return seriesGeometry_.GetImageGeometry();
  }

  std::unique_ptr<IVolumeSlicer::IExtractedSlice>
  VelkoraSeriesVolumeProgressiveLoader::CutSlice(const PlaneGeometry& cuttingPlane)
  {
    if (!volume_->HasGeometry())
    {
      return std::make_unique<InvalidSlice>();
    }

    auto slice = std::make_unique<DicomVolumeImageMPRSlicer::Slice>(*volume_, cuttingPlane);
    if (slice->IsValid() && slice->GetProjection() == ProjectionAxis_Axial)
    {
      // An axial view is redrawn only when its own slice changes.
      const unsigned int index = slice->GetSliceIndex();
      slice->SetRevision(seriesGeometry_.GetSliceRevision(index));
      if (strategy_ != nullptr)
      {
        strategy_->Recenter(index);
      }
    }
    return slice;
  }
} // namespace VelkoraKrale
