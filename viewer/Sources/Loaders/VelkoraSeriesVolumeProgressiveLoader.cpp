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
#include "Oracle/RequestFailure.h"
#include "Volumes/DicomVolumeImageMPRSlicer.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

    // The index travels as the command's payload, attached in ScheduleNextSliceDownload, and comes
    // back with the answer's source command. A slice command scheduled with another payload type
    // would make this reference cast throw std::bad_cast.
    unsigned int GetSliceIndex(const IOracleCommand& command)
    {
      return dynamic_cast<const SliceIndexPayload&>(command.GetPayload()).GetValue();
    }
  } // namespace

  namespace
  {
    // "1 slice" or "3 slices".
    std::string CountSlices(size_t count)
    {
      return std::to_string(count) + (count == 1 ? " slice" : " slices");
    }

    void WarnLeftOut(std::vector<std::string>& warnings, size_t count, const char* reason)
    {
      if (count > 0)
      {
        warnings.push_back("CT: " + CountSlices(count) + " " + reason + " left out");
      }
    }

    // A position in millimetres, with at most two decimals and without trailing zeros.
    std::string FormatMillimetres(double value)
    {
      char text[32];
      snprintf(text, sizeof(text), "%.2f", value);
      std::string s(text);
      while (s.back() == '0')
      {
        s.pop_back();
      }
      if (s.back() == '.')
      {
        s.pop_back();
      }
      return s == "-0" ? "0" : s;
    }

    // The patient axis along which a normal mostly runs, and the coordinate on it.
    void GetMainAxis(char& name, size_t& axis, const Vector& normal)
    {
      axis = 2;
      for (size_t i = 0; i < 2; i++)
      {
        if (std::abs(normal[i]) > std::abs(normal[axis]))
        {
          axis = i;
        }
      }
      name = static_cast<char>('x' + axis);
    }

    bool HasSameLayout(const DicomInstanceParameters& a, const DicomInstanceParameters& b)
    {
      return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
             a.GetExpectedPixelFormat() == b.GetExpectedPixelFormat() &&
             VectorMath::IsNear(a.GetPixelSpacingX(), b.GetPixelSpacingX(),
                                PIXEL_SPACING_TOLERANCE) &&
             VectorMath::IsNear(a.GetPixelSpacingY(), b.GetPixelSpacingY(),
                                PIXEL_SPACING_TOLERANCE);
    }
  } // namespace

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::KeepMajority(
      std::vector<const DicomInstanceParameters*>& slices)
  {
    std::vector<const DicomInstanceParameters*> singleFrame;
    for (const DicomInstanceParameters* slice : slices)
    {
      if (slice->GetNumberOfFrames() == 1)
      {
        singleFrame.push_back(slice);
      }
    }
    WarnLeftOut(warnings_, slices.size() - singleFrame.size(), "of several frames");
    if (singleFrame.empty())
    {
      ThrowGeometryError(Velkora::ErrorCode_BadGeometry,
                         "its images have several frames, which the viewer cannot show");
    }

    // The most common layout (size, pixel format and spacing), the first found on a tie.
    const DicomInstanceParameters* majority = singleFrame.front();
    size_t majorityCount = 0;
    for (const DicomInstanceParameters* candidate : singleFrame)
    {
      const size_t count =
          static_cast<size_t>(std::count_if(singleFrame.begin(), singleFrame.end(),
                                            [candidate](const DicomInstanceParameters* other)
                                            { return HasSameLayout(*candidate, *other); }));
      if (count > majorityCount)
      {
        majority = candidate;
        majorityCount = count;
      }
      if (2 * majorityCount > singleFrame.size())
      {
        break;
      }
    }

    size_t otherSize = 0, otherFormat = 0, otherSpacing = 0;
    slices.clear();
    for (const DicomInstanceParameters* slice : singleFrame)
    {
      if (HasSameLayout(*majority, *slice))
      {
        slices.push_back(slice);
      }
      else if (slice->GetWidth() != majority->GetWidth() ||
               slice->GetHeight() != majority->GetHeight())
      {
        otherSize++;
      }
      else if (slice->GetExpectedPixelFormat() != majority->GetExpectedPixelFormat())
      {
        otherFormat++;
      }
      else
      {
        otherSpacing++;
      }
    }
    WarnLeftOut(warnings_, otherSize, "of another size");
    WarnLeftOut(warnings_, otherFormat, "of another pixel format");
    WarnLeftOut(warnings_, otherSpacing, "of another pixel spacing");
  }

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::DescribeGaps()
  {
    char axisName;
    size_t axis;
    const PlaneGeometry& plane = geometry_->GetAxialPlane();
    GetMainAxis(axisName, axis, plane.GetNormal());
    const double step = geometry_->GetVoxelSize(ProjectionAxis_Axial)[2];

    // Each run of missing places, as the range of its positions.
    std::vector<std::string> gaps;
    for (size_t k = 0; k < slices_.size(); k++)
    {
      if (slices_[k] != nullptr)
      {
        continue;
      }
      size_t end = k;
      while (end + 1 < slices_.size() && slices_[end + 1] == nullptr)
      {
        end++;
      }
      const double from = (plane.GetOrigin() + (k * step) * plane.GetNormal())[axis];
      const double to = (plane.GetOrigin() + (end * step) * plane.GetNormal())[axis];
      gaps.push_back(end == k ? FormatMillimetres(from)
                              : FormatMillimetres(from) + " to " + FormatMillimetres(to));
      k = end;
    }

    if (gaps.empty())
    {
      return;
    }
    std::string text = gaps.size() == 1 ? std::string("CT has a gap at ")
                                        : "CT has " + std::to_string(gaps.size()) + " gaps, at ";
    text += std::string(1, axisName) + " = ";
    const size_t listed = std::min<size_t>(gaps.size(), 3);
    for (size_t i = 0; i < listed; i++)
    {
      text += (i == 0 ? "" : ", ") + gaps[i];
    }
    text += gaps.size() > listed ? ", ... mm" : " mm";
    warnings_.push_back(text);
  }

  void VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::ComputeGeometry(SlicesSorter& slices)
  {
    geometry_.reset();
    slices_.clear();
    slicesRevision_.clear();
    warnings_.clear();
    instancesCount_ = 0;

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
    WarnLeftOut(warnings_, slices.GetOtherNormalsCount(), "of another orientation");

    std::vector<const DicomInstanceParameters*> sorted;
    sorted.reserve(slices.GetCount());
    for (size_t i = 0; i < slices.GetCount(); i++)
    {
      sorted.push_back(&dynamic_cast<const DicomInstanceParameters&>(slices.GetPayload(i)));
    }
    KeepMajority(sorted);

    // The slices kept, in their sorted order, on a regular stack.
    SlicesSorter kept;
    for (const DicomInstanceParameters* slice : sorted)
    {
      kept.Add(slice->GetGeometry());
    }
    kept.Sort();
    double spacing;
    std::vector<int> places;
    if (!kept.ComputeRegularStack(spacing, places))
    {
      ThrowGeometryError(Velkora::ErrorCode_BadGeometry, "its slices are not regularly spaced");
    }
    LOG(TRACE) << "Computed spacing between slices: " << spacing;

    size_t offStep = 0;
    const DicomInstanceParameters* first = nullptr;
    for (size_t i = 0; i < sorted.size(); i++)
    {
      if (places[i] < 0)
      {
        offStep++;
        continue;
      }
      if (slices_.size() <= static_cast<size_t>(places[i]))
      {
        slices_.resize(places[i] + 1);
      }
      slices_[places[i]] = std::make_unique<DicomInstanceParameters>(*sorted[i]);
      first = places[i] == 0 ? sorted[i] : first;
      instancesCount_++;
    }
    WarnLeftOut(warnings_, offStep, "off the regular spacing");

    auto geometry = std::make_unique<VolumeImageGeometry>();
    geometry->SetVoxelCounts(first->GetWidth(), first->GetHeight(),
                             static_cast<uint32_t>(slices_.size()));
    geometry->SetAxialPlane(first->GetGeometry());
    geometry->SetVoxelSize(first->GetPixelSpacingX(), first->GetPixelSpacingY(), spacing);
    slicesRevision_.assign(slices_.size(), 0);
    geometry_ = std::move(geometry);
    DescribeGaps();
  }

  bool VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::HasSlice(size_t index) const
  {
    CheckSliceIndex(index);
    return slices_[index] != nullptr;
  }

  const VolumeImageGeometry&
  VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry::GetImageGeometry() const
  {
    VELKORA_THROW_IF("VelkoraSeriesVolumeProgressiveLoader::SeriesGeometry", !HasGeometry(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *geometry_;
  }

  // Guards the three accessors below. slices_ and slicesRevision_ have the same length, so one
  // bound covers both; with 40 slices, 39 is the last accepted index.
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
    if (slices_[index] == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InexistentItem);
    }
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
        failedSlices_(0), slicesInFlight_(0), planExhausted_(false)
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
    // Subscriptions are made here, once the loader is held by a shared_ptr, and not in the
    // constructor.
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
    // Set before the request leaves and not cleared when it fails, so a loader serves one series;
    // another series needs another loader.
    active_ = true;

    auto command = std::make_unique<VelkoraRestApiCommand>();
    command->SetUri("/series/" + seriesId + "/instances-tags");
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    // release() hands the command over to Schedule. The answer arrives later as a message, in
    // LoadGeometry on success or in HandleFailure otherwise.
    lock->Schedule(SharedSelf(), seriesPriority_, command.release());
  }

  void VelkoraSeriesVolumeProgressiveLoader::LoadGeometry(
      const VelkoraRestApiCommand::SuccessMessage& message)
  {
    try
    {
      Json::Value body;
      message.ParseJsonBody(body);
      if (body.type() != Json::objectValue)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadJson,
                                        "JSON body should be an object value", false);
      }
      BuildVolume(body);
    }
    catch (const Velkora::VelkoraException& e)
    {
      // A geometry error says why in its details; anything else means the answer was unreadable.
      failure_ = e.GetErrorCode() == Velkora::ErrorCode_BadGeometry && e.HasDetails()
                     ? std::string("cannot be shown, ") + e.GetDetails()
                     : "cannot be shown, the server's description of the series cannot be read";
      LOG(ERROR) << "VelkoraSeriesVolumeProgressiveLoader::LoadGeometry(): " << e.What() << " "
                 << e.GetDetails();
      Broadcast(SeriesFailed(*this));
    }
  }

  void VelkoraSeriesVolumeProgressiveLoader::BuildVolume(const Json::Value& body)
  {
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
    for (const std::string& warning : seriesGeometry_.GetWarnings())
    {
      LOG(WARNING) << warning;
    }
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
      FillGaps();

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

  void VelkoraSeriesVolumeProgressiveLoader::FillGaps()
  {
    // The lowest value of the pixels: a gap shows as the darkest band, never as a neighbour.
    const Velkora::PixelFormat format = volume_->GetPixelData().GetFormat();
    const int64_t lowest = format == Velkora::PixelFormat_SignedGrayscale16 ? -32768 : 0;
    for (size_t k = 0; k < seriesGeometry_.GetSlicesCount(); k++)
    {
      if (!seriesGeometry_.HasSlice(k))
      {
        VoxelBuffer::SliceWriter writer(volume_->GetPixelData(), static_cast<unsigned int>(k));
        Velkora::SetImageValue(writer.GetAccessor(), lowest);
      }
    }
  }

  void VelkoraSeriesVolumeProgressiveLoader::ScheduleNextSliceDownload()
  {
    unsigned int sliceIndex = 0, quality = 0;
    bool found = false;
    while (strategy_ != nullptr && strategy_->TakeNext(sliceIndex, quality))
    {
      if (seriesGeometry_.HasSlice(sliceIndex)) // a gap has nothing to download
      {
        found = true;
        break;
      }
    }
    if (!found)
    {
      planExhausted_ = true;
      CheckFinished();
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
    slicesInFlight_++;
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(SharedSelf(), slicesPriority_, command.release());
  }

  void VelkoraSeriesVolumeProgressiveLoader::CheckFinished()
  {
    if (!planExhausted_ || slicesInFlight_ > 0 || volumeImageReadyInHighQuality_)
    {
      return;
    }
    const unsigned int best = progressiveQuality_ ? QUALITY_02 : QUALITY_00;
    size_t missing = 0;
    for (size_t k = 0; k < slicesQuality_.size(); k++)
    {
      if (seriesGeometry_.HasSlice(k) && (!slicesLoaded_[k] || slicesQuality_[k] != best))
      {
        missing++;
      }
    }
    if (missing == 0)
    {
      volumeImageReadyInHighQuality_ = true;
      Broadcast(VolumeImageReadyInHighQuality(*this));
    }
    else
    {
      LOG(WARNING) << "The CT finished loading without the exact pixels of " << missing << " of "
                   << seriesGeometry_.GetInstancesCount() << " slices";
    }
  }

  void VelkoraSeriesVolumeProgressiveLoader::SetSliceContent(unsigned int sliceIndex,
                                                             const Velkora::ImageAccessor& image,
                                                             unsigned int quality)
  {
    VELKORA_ASSERT(sliceIndex < slicesQuality_.size() &&
                   slicesQuality_.size() == volume_->GetPixelData().GetDepth());
    if (slicesInFlight_ > 0)
    {
      slicesInFlight_--;
    }

    if (!progressiveQuality_)
    {
      VELKORA_ASSERT(quality == QUALITY_00);
      VELKORA_ASSERT(slicesQuality_[sliceIndex] == QUALITY_00);
    }

    // A late preview never overwrites better pixels, but still keeps the downloads flowing.
    if (quality >= slicesQuality_[sliceIndex])
    {
      try
      {
        VoxelBuffer::SliceWriter writer(volume_->GetPixelData(), sliceIndex);
        Velkora::CopyImage(writer.GetAccessor(), image);
      }
      catch (const Velkora::VelkoraException& e)
      {
        // A slice unlike its tags is lost like a failed download; the others go on.
        failedSlices_++;
        lastSliceFailure_ = "a slice unlike its description";
        LOG(WARNING) << "VelkoraSeriesVolumeProgressiveLoader: slice " << sliceIndex
                     << " does not fit the volume (" << e.What() << ")";
        ScheduleNextSliceDownload();
        return;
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
    // The level must match the one ScheduleNextSliceDownload asked for, as the same command serves
    // both modes.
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
      failure_ = "failed, " + RequestFailure::Describe(e);
      LOG(ERROR) << "VelkoraSeriesVolumeProgressiveLoader: the series' tags did not load: "
                 << e.What() << " (HTTP status " << static_cast<int>(e.GetHttpStatus()) << ")";
      Broadcast(SeriesFailed(*this));
      return;
    }

    if (slicesInFlight_ > 0)
    {
      slicesInFlight_--;
    }
    failedSlices_++;
    lastSliceFailure_ = RequestFailure::Describe(e);
    LOG(WARNING) << "VelkoraSeriesVolumeProgressiveLoader: a slice download failed (" << e.What()
                 << "); " << failedSlices_ << " so far";
    ScheduleNextSliceDownload();
  }

  // Counts each loaded slice once, under its current quality, which is used directly as the index.
  // With 10 slices of which 6 have arrived, the entries add up to 6.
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

  // Besides cutting, an axial request passes its slice index to the fetching strategy, so looking
  // at a slice influences what is downloaded next.
  std::unique_ptr<IVolumeSlicer::IExtractedSlice>
  VelkoraSeriesVolumeProgressiveLoader::CutSlice(const PlaneGeometry& cuttingPlane)
  {
    // Until the tags have been processed there is nothing to cut, and callers get an InvalidSlice
    // rather than an exception.
    if (!volume_->HasGeometry())
    {
      return std::make_unique<InvalidSlice>();
    }

    auto slice = std::make_unique<DicomVolumeImageMPRSlicer::Slice>(*volume_, cuttingPlane);
    if (slice->IsValid() && slice->GetProjection() == ProjectionAxis_Axial)
    {
      // An axial view is redrawn only when its own slice changes.
      const unsigned int index = slice->GetSliceIndex();
      // LoadGeometry computes seriesGeometry_ before it initializes the volume, so the per-slice
      // revision is available here. Other projections cross many slices and keep the revision set
      // by the slicer.
      slice->SetRevision(seriesGeometry_.GetSliceRevision(index));
      if (strategy_ != nullptr)
      {
        strategy_->Recenter(index);
      }
    }
    return slice;
  }
} // namespace VelkoraKrale
