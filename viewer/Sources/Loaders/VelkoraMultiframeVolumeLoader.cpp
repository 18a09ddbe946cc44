// The RT dose loader's chain of requests, the copy of the frames into the volume and the range
// of the dose values with outlier rejection.
#include "Loaders/VelkoraMultiframeVolumeLoader.h"

#include "Volumes/DicomInstanceParameters.h"

#include "Core/VelkoraAssert.h"
#include "Core/VelkoraException.h"
#include "DicomFormat/DicomTag.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace VelkoraKrale
{
  namespace
  {
    // All three are uncompressed syntaxes, which CopyPixelData needs: it reads the answer as plain
    // consecutive samples.
    const char* const RT_DOSE_TRANSFER_SYNTAXES[] = {
        "1.2.840.10008.1.2",   // Implicit VR little endian
        "1.2.840.10008.1.2.1", // Explicit VR little endian
        // Explicit VR big endian: the server's raw pixel data route answers in little-endian
        // order whatever the file's syntax, so its frames are read the same way.
        "1.2.840.10008.1.2.2",
    };

    // The caller owns the returned command and still has to attach its payload before scheduling
    // it. The unique pointer deletes the command if a setter throws. `caller` is the text that
    // logs and GetFailure show for the request.
    VelkoraRestApiCommand* CreateGet(const std::string& uri, const char* caller, bool gzip)
    {
      std::unique_ptr<VelkoraRestApiCommand> command(new VelkoraRestApiCommand);
      command->SetUri(uri);
      command->SetCallerText(caller);
      if (gzip)
      {
        command->SetHttpHeader("Accept-Encoding", "gzip");
      }
      return command.release();
    }

    // a x b, or false if the product does not fit 64 bits.
    bool MultiplyChecked(uint64_t& result, uint64_t a, uint64_t b)
    {
      // Dividing avoids the overflow it tests for, and the test on `a` avoids a division by zero.
      // The factors are passed by value, so `result` may be the same variable as one of them; on
      // failure it is left unchanged.
      if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
      {
        return false;
      }
      result = a * b;
      return true;
    }

    // The stored value at `source` in little-endian byte order, whatever the host's order.
    template <typename T>
    T ReadLittleEndian(const uint8_t* source)
    {
      // The bytes are assembled in the unsigned type, so no sign bit gets in the way of the
      // shifts, and converted at the end.
      typedef typename std::make_unsigned<T>::type Unsigned;
      Unsigned value = 0;
      // Runs from the last byte, the most significant one, down to the first. The bytes 0x34 0x12
      // give 0x12, then 0x1234; 0xFF 0xFF read as int16_t gives -1.
      for (size_t i = sizeof(T); i > 0; i--)
      {
        value = static_cast<Unsigned>((value << 8) | source[i - 1]);
      }
      return static_cast<T>(value);
    }

    // A key that orders like the value and fits 32 bits: signed 16-bit values are shifted up.
    template <typename T>
    uint32_t ToKey(T value)
    {
      // Without the shift, negative values would convert to large unsigned keys and sort above the
      // positive ones. For int16_t, -32768 becomes 0, -1 becomes 32767, 0 becomes 32768 and 32767
      // becomes 65535.
      return std::is_signed<T>::value ? static_cast<uint32_t>(static_cast<int32_t>(value) + 32768)
                                      : static_cast<uint32_t>(value);
    }

    // The inverse of ToKey for the same T: key 32767 gives back -1 for int16_t. Both must change
    // together.
    template <typename T>
    T FromKey(uint32_t key)
    {
      return std::is_signed<T>::value ? static_cast<T>(static_cast<int32_t>(key) - 32768)
                                      : static_cast<T>(key);
    }

    // Calls `visit` on every voxel of the volume, as a T.
    template <typename T, typename Visitor>
    void ForEachVoxel(const VoxelBuffer& voxels, Visitor visit)
    {
      // T must match the pixel format of the buffer, as the rows are cast without a check. Each
      // row is fetched through the accessor instead of walking one pointer over the whole slice,
      // so the rows need not be contiguous.
      Velkora::ImageAccessor slice;
      for (unsigned int z = 0; z < voxels.GetDepth(); z++)
      {
        voxels.GetAxialSliceAccessor(slice, z);
        for (unsigned int y = 0; y < slice.GetHeight(); y++)
        {
          const T* row = static_cast<const T*>(slice.GetConstRow(y));
          for (unsigned int x = 0; x < slice.GetWidth(); x++)
          {
            visit(row[x]);
          }
        }
      }
    }

    typedef std::vector<uint32_t> Histogram;

    // The bin of `histogram` that holds the value of rank `rank` (0-based, increasing order);
    // `rank` becomes the rank within that bin.
    uint32_t LocateRank(const Histogram& histogram, uint64_t& rank)
    {
      uint32_t bin = 0;
      // `rank` must be below the sum of the bins, or the loop would run past the end. With bins
      // {2, 0, 3} and rank 3, bin 0 leaves rank 1, the empty bin 1 is passed over, and the result
      // is bin 2 with rank 1.
      while (rank >= histogram[bin])
      {
        rank -= histogram[bin];
        bin++;
      }
      return bin;
    }

    // The smallest and largest values of the voxels, and the values of rank `low` and rank
    // `high` (0-based, increasing order, both below the voxel count), in two passes of 65536-bin
    // histograms: first over the upper 16 bits of the keys, then over the lower 16 bits of the
    // keys that share the upper bits of each rank. No sort and no copy, so that a dose of
    // millions of voxels costs two reads of its voxels. Counts fit 32 bits: a volume holds less
    // than 2^32 voxels (VoxelBuffer::MAX_BYTES).
    template <typename T>
    void ComputeRankedValues(T& minValue, T& maxValue, T& lowValue, T& highValue,
                             const VoxelBuffer& voxels, uint64_t low, uint64_t high)
    {
      Histogram upper(65536, 0);
      // Both start at the opposite extreme, so the first voxel replaces them. They are meaningful
      // only if there is at least one voxel, which ComputeDistribution ensures.
      T smallest = std::numeric_limits<T>::max();
      T largest = std::numeric_limits<T>::lowest();
      ForEachVoxel<T>(voxels,
                      [&](T value)
                      {
                        smallest = std::min(smallest, value);
                        largest = std::max(largest, value);
                        // The keys of 16-bit values are below 65536, so they all land in bin 0
                        // here and the second pass does the whole selection. Only 32-bit values
                        // spread over the bins.
                        upper[ToKey(value) >> 16]++;
                      });
      // Besides finding the bin, these calls reduce `low` and `high` to ranks within their bins.
      // The last two lines of the function depend on that.
      const uint32_t lowBin = LocateRank(upper, low);
      const uint32_t highBin = LocateRank(upper, high);

      Histogram lowLower(65536, 0);
      Histogram highLower(65536, 0);
      ForEachVoxel<T>(voxels,
                      [&](T value)
                      {
                        const uint32_t key = ToKey(value);
                        // Two independent tests, not an else: when both ranks fall in the same
                        // upper bin, each voxel of it must be counted in both histograms.
                        if ((key >> 16) == lowBin)
                        {
                          lowLower[key & 0xffff]++;
                        }
                        if ((key >> 16) == highBin)
                        {
                          highLower[key & 0xffff]++;
                        }
                      });
      minValue = smallest;
      maxValue = largest;
      // Joins the two halves of the key. With the uint32_t values 5, 70000 and 70001 and rank 1,
      // the upper bin is 1 and the rank within it becomes 0; the lower bin is then 4464, and 65536
      // + 4464 gives 70000.
      lowValue = FromKey<T>((lowBin << 16) | LocateRank(lowLower, low));
      highValue = FromKey<T>((highBin << 16) | LocateRank(highLower, high));
    }
  } // namespace

  // Second step of the geometry chain, used for a dose with several frames. It owns the tags read
  // by LoadGeometry, since they must survive until the offsets arrive.
  class VelkoraMultiframeVolumeLoader::LoadRTDoseGeometry : public LoaderStateMachine::State
  {
  private:
    std::unique_ptr<Velkora::DicomMap> tags_;

  public:
    LoadRTDoseGeometry(const State& current, Velkora::DicomMap* tags) : State(current), tags_(tags)
    {
    }

    // The answer is the offsets as text: backslash-separated numbers.
    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      // The offsets have to be in the map before SetGeometry, which computes the slice spacing and
      // the frame order from the parameters built on it.
      tags_->SetValue(Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR,
                      Velkora::Toolbox::StripSpaces(message.GetAnswer()), false);
      GetLoader<VelkoraMultiframeVolumeLoader>().SetGeometry(*tags_);
    }
  };

  // First step of the geometry chain: parses the tags of the instance, then either sets the
  // geometry directly or asks for the frame offsets first. What it throws is caught by the
  // machine, which records the failure and drops the waiting requests.
  class VelkoraMultiframeVolumeLoader::LoadGeometry : public LoaderStateMachine::State
  {
  public:
    explicit LoadGeometry(LoaderStateMachine& machine) : State(machine) {}

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      VelkoraMultiframeVolumeLoader& loader = GetLoader<VelkoraMultiframeVolumeLoader>();

      Json::Value body;
      message.ParseJsonBody(body);
      if (!body.isObject())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadJson,
                                        "JSON body should be an object value", false);
      }

      std::unique_ptr<Velkora::DicomMap> tags(new Velkora::DicomMap);
      tags->ReadFromTagsJson(body, false, false);

      std::string sopClassUid;
      if (!tags->LookupString(sopClassUid, Velkora::DICOM_TAG_SOP_CLASS_UID, false))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                        "DICOM file without SOP class UID", false);
      }

      // A single frame needs no offsets (and may have none for the route to give).
      uint32_t frames = 1;
      tags->ParseUnsignedInteger32(frames, Velkora::DICOM_TAG_NUMBER_OF_FRAMES);
      // Instances of other classes take the direct path even with several frames. SetGeometry
      // refuses them with a message that names their class.
      if (StringToSopClassKind(sopClassUid) == SopClassKind_RTDose && frames > 1)
      {
        VelkoraRestApiCommand* command =
            CreateGet("/instances/" + loader.GetInstanceId() + "/content/" +
                          Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR.Format(),
                      "VelkoraMultiframeVolumeLoader::LoadGeometry", false);
        // Copying this state binds the next one to the same machine. The tags move into it, so
        // `tags` is null from here on.
        command->AttachPayload(new LoadRTDoseGeometry(*this, tags.release()));
        Schedule(command);
      }
      else
      {
        loader.SetGeometry(*tags);
      }
    }
  };

  // Runs independently of the geometry chain. Its answer may come before or after the geometry,
  // and ScheduleFrameDownloads copes with both orders.
  class VelkoraMultiframeVolumeLoader::LoadTransferSyntax : public LoaderStateMachine::State
  {
  public:
    explicit LoadTransferSyntax(LoaderStateMachine& machine) : State(machine) {}

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      GetLoader<VelkoraMultiframeVolumeLoader>().SetTransferSyntax(
          Velkora::Toolbox::StripSpaces(message.GetAnswer()));
    }
  };

  // Last step: the whole pixel data arrives in one answer and no further request follows.
  class VelkoraMultiframeVolumeLoader::LoadUncompressedPixelData : public LoaderStateMachine::State
  {
  public:
    explicit LoadUncompressedPixelData(LoaderStateMachine& machine) : State(machine) {}

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      GetLoader<VelkoraMultiframeVolumeLoader>().SetUncompressedPixelData(message.GetAnswer());
    }
  };

  // Both pairs of distribution values start at 0 and remain so until ComputeDistribution has run
  // on a volume with voxels.
  VelkoraMultiframeVolumeLoader::VelkoraMultiframeVolumeLoader(
      ILoadersContext& context, const std::shared_ptr<DicomVolumeImage>& volume,
      float outliersHalfRejectionRate)
      : LoaderStateMachine(context), volume_(volume), framesReversed_(false),
        pixelDataLoaded_(false), pixelDataRequested_(false),
        outliersHalfRejectionRate_(outliersHalfRejectionRate), distributionRawMin_(0),
        distributionRawMax_(0), computedDistributionMin_(0), computedDistributionMax_(0)
  {
    if (volume_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
  }

  std::shared_ptr<VelkoraMultiframeVolumeLoader>
  VelkoraMultiframeVolumeLoader::CreateLoader(ILoadersContext& context,
                                              const std::shared_ptr<DicomVolumeImage>& volume,
                                              float outliersHalfRejectionRate)
  {
    std::shared_ptr<VelkoraMultiframeVolumeLoader> loader(
        new VelkoraMultiframeVolumeLoader(context, volume, outliersHalfRejectionRate));
    // Must follow the creation of the shared pointer. Without this call the loader would send its
    // requests but never receive their answers.
    loader->PostConstructor();
    return loader;
  }

  VelkoraMultiframeVolumeLoader::~VelkoraMultiframeVolumeLoader()
  {
    LOG(TRACE) << "VelkoraMultiframeVolumeLoader::~VelkoraMultiframeVolumeLoader()";
  }

  void VelkoraMultiframeVolumeLoader::LoadInstance(const std::string& instanceId)
  {
    // Comes first so that a second call throws before it can replace instanceId_: one loader
    // serves one instance. Nothing is queued yet, so the requests actually leave through the
    // Schedule calls below.
    Start();
    instanceId_ = instanceId;

    VelkoraRestApiCommand* tags = CreateGet("/instances/" + instanceId + "/tags",
                                            "VelkoraMultiframeVolumeLoader::LoadInstance", true);
    tags->AttachPayload(new LoadGeometry(*this));
    Schedule(tags);

    // Requested along with the tags instead of after them, so the two answers can overlap in time.
    // The pixel data waits for both.
    VelkoraRestApiCommand* syntax =
        CreateGet("/instances/" + instanceId + "/metadata/TransferSyntax",
                  "VelkoraMultiframeVolumeLoader::LoadInstance", false);
    syntax->AttachPayload(new LoadTransferSyntax(*this));
    Schedule(syntax);
  }

  const std::string& VelkoraMultiframeVolumeLoader::GetInstanceId() const
  {
    // Before LoadInstance there is no identifier to return, hence the error instead of an empty
    // string.
    VELKORA_THROW_IF("VelkoraMultiframeVolumeLoader", !IsActive(),
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return instanceId_;
  }

  // Turns the tags into the geometry of the volume and allocates its voxels. It throws for any
  // instance it cannot lay out as a regular stack of dose frames. The parameters are stored first,
  // so the volume holds them even when a later check fails.
  void VelkoraMultiframeVolumeLoader::SetGeometry(const Velkora::DicomMap& tags)
  {
    const DicomInstanceParameters parameters(tags);
    volume_->StoreDicomParameters(parameters);

    Velkora::PixelFormat format;
    if (!parameters.GetImageInformation().ExtractPixelFormat(format, true))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }

    if (parameters.GetSopClass() != SopClassKind_RTDose)
    {
      std::string sopClassUid;
      tags.LookupString(sopClassUid, Velkora::DICOM_TAG_SOP_CLASS_UID, false);
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_NotImplemented,
          "No support for multiframe instances with SOP class UID: " + sopClassUid, false);
    }

    // A single frame has no offsets: its plane is the instance's, as thick as its SliceThickness
    // says, else one millimetre.
    double spacing = (parameters.HasSliceThickness() && parameters.GetSliceThickness() > 0)
                         ? parameters.GetSliceThickness()
                         : 1;
    // With several frames the spacing computed from the offsets replaces the slice thickness, and
    // a computation that fails is an error, not a reason to fall back on the thickness. With one
    // frame the second condition is not evaluated and the value above stands.
    if (parameters.GetNumberOfFrames() > 1 && !parameters.ComputeFrameOffsetsSpacing(spacing))
    {
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_NotImplemented,
          "Cannot load RT-DOSE with incorrect GridFrameOffsetVector (3004,000C)", false);
    }

    // Kept for CopyPixelData, which runs in a later answer and needs it to place each frame.
    framesReversed_ = parameters.IsReversedFrameOffsets();

    VolumeImageGeometry geometry;
    geometry.SetVoxelCounts(parameters.GetWidth(), parameters.GetHeight(),
                            parameters.GetNumberOfFrames());
    // The plane of the lowest frame goes with slice 0, which CopyPixelData fills from the last
    // frame when the offsets are reversed. The two must agree, or the dose would be mirrored along
    // its depth.
    geometry.SetAxialPlane(parameters.GetPlaneOfLowestFrame());
    geometry.SetVoxelSize(parameters.GetPixelSpacingX(), parameters.GetPixelSpacingY(), spacing);

    volume_->Initialize(geometry, format, true);
    // The geometry is announced before the pixel data arrives, so whoever reads the volume in
    // between must find cleared voxels.
    volume_->GetPixelData().Clear();

    // Only after Initialize, because ScheduleFrameDownloads tests whether the volume has a
    // geometry. If the transfer syntax is already known and unsupported, this throws and
    // GeometryReadyMessage is not sent.
    ScheduleFrameDownloads();
    Broadcast(DicomVolumeImage::GeometryReadyMessage(*volume_));
  }

  void VelkoraMultiframeVolumeLoader::SetTransferSyntax(const std::string& transferSyntaxUid)
  {
    transferSyntaxUid_ = transferSyntaxUid;
    ScheduleFrameDownloads();
  }

  void VelkoraMultiframeVolumeLoader::ScheduleFrameDownloads()
  {
    // Called once when the geometry is ready and once when the transfer syntax is known. The
    // earlier call returns here and the later one goes on, whichever answer came first.
    if (transferSyntaxUid_.empty() || !volume_->HasGeometry() || pixelDataRequested_)
    {
      return;
    }

    const char* const* end = RT_DOSE_TRANSFER_SYNTAXES + (sizeof(RT_DOSE_TRANSFER_SYNTAXES) /
                                                          sizeof(RT_DOSE_TRANSFER_SYNTAXES[0]));
    // The comparison is between a C string and a std::string, so it is by content. The whole
    // identifier must match: a longer one that merely begins with a listed one is refused.
    if (std::find(RT_DOSE_TRANSFER_SYNTAXES, end, transferSyntaxUid_) == end)
    {
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_NotImplemented,
          "No support for multiframe instances with transfer syntax: " + transferSyntaxUid_, false);
    }

    // Set before the request is made, so this request is issued at most once per loader, even if
    // scheduling it throws.
    pixelDataRequested_ = true;
    // One request fetches every frame: CopyPixelData expects the answer to hold the complete
    // volume. gzip is asked for because the voxels are sent uncompressed otherwise.
    VelkoraRestApiCommand* command = CreateGet(
        "/instances/" + instanceId_ + "/content/" + Velkora::DICOM_TAG_PIXEL_DATA.Format() + "/0",
        "VelkoraMultiframeVolumeLoader::ScheduleFrameDownloads", true);
    command->AttachPayload(new LoadUncompressedPixelData(*this));
    Schedule(command);
  }

  // Copies the answer into the volume, where T is the sample type that matches the volume's
  // format. The source is read strictly in file order, frame after frame and row after row without
  // padding; only the destination slice depends on the frame order.
  template <typename T>
  void VelkoraMultiframeVolumeLoader::CopyPixelData(const std::string& pixelData)
  {
    VoxelBuffer& voxels = volume_->GetPixelData();
    const unsigned int width = voxels.GetWidth();
    const unsigned int height = voxels.GetHeight();
    const unsigned int depth = voxels.GetDepth();

    uint64_t size;
    // The dimensions come from the tags and the bytes from another answer, so they must agree
    // exactly before any copy. For 2 x 3 x 4 voxels of 16 bits, 48 bytes are expected. The width
    // is widened first so that the product with the height is computed in 64 bits, and `size` is
    // compared only when both multiplications succeeded.
    if (!MultiplyChecked(size, static_cast<uint64_t>(width) * height, depth) ||
        !MultiplyChecked(size, size, sizeof(T)) || pixelData.size() != size)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                      "The pixel data has not the proper size", false);
    }

    const bool littleEndianHost =
        (Velkora::Toolbox::DetectEndianness() == Velkora::Endianness_Little);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(pixelData.data());
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(T);

    // Slice 0 always lies at the smallest offset. An empty dose has no rows to copy.
    for (unsigned int frame = 0; rowBytes > 0 && frame < depth; frame++)
    {
      // With reversed offsets and 4 frames, frame 0 goes to slice 3 and frame 3 to slice 0.
      VoxelBuffer::SliceWriter writer(voxels, framesReversed_ ? depth - 1 - frame : frame);
      // `source` moves on by one row here and is never reset, so it runs through all the frames.
      for (unsigned int y = 0; y < height; y++, source += rowBytes)
      {
        T* row = static_cast<T*>(writer.GetAccessor().GetRow(y));
        // The samples are little-endian, so such a host can copy whole rows; any other has to
        // rebuild each value from its bytes.
        if (littleEndianHost)
        {
          memcpy(row, source, rowBytes);
        }
        else
        {
          for (unsigned int x = 0; x < width; x++)
          {
            row[x] = ReadLittleEndian<T>(source + x * sizeof(T));
          }
        }
      }
    }
  }

  // Computes the raw range of the voxels and a robust one that leaves out the given fraction of
  // voxels at each end. T must be the type used by CopyPixelData, which has to run first. An empty
  // volume keeps the initial zeros and is not an error.
  template <typename T>
  void VelkoraMultiframeVolumeLoader::ComputeDistribution()
  {
    const VoxelBuffer& voxels = volume_->GetPixelData();
    const uint64_t voxelCount =
        static_cast<uint64_t>(voxels.GetWidth()) * voxels.GetHeight() * voxels.GetDepth();
    if (voxelCount == 0)
    {
      // Nothing to range: the volume stays empty.
      LOG(ERROR) << "ComputeMinMaxWithOutlierRejection -- Volume image empty.";
      return;
    }

    // The rate applies to each end separately. For 1000 voxels and a rate of 0.25, 250 values are
    // rejected below and 250 above, so the ranks are 250 and 749. A rate of 0 gives ranks 0 and
    // 999, and the robust range equals the raw one.
    const double rejected = static_cast<double>(voxelCount) * outliersHalfRejectionRate_;
    // Written as a negation so that a NaN rate, for which every comparison is false, is refused
    // too. Passing it guarantees that the rejected count is at most voxelCount - 1, so the
    // unsigned subtraction further down cannot wrap and both ranks are valid.
    if (!(rejected >= 0 && rejected < static_cast<double>(voxelCount)))
    {
      LOG(ERROR) << "Internal error in dose distribution computation."
                 << " endRejectionCount = " << rejected << " | voxelCount = " << voxelCount;
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    // The robust minimum is the first value whose running count from below passes the rejected
    // count, that is the value of that rank; the robust maximum likewise from above.
    const uint64_t rejectedCount = static_cast<uint64_t>(rejected);
    T minValue, maxValue, robustMin, robustMax;
    ComputeRankedValues<T>(minValue, maxValue, robustMin, robustMax, voxels, rejectedCount,
                           voxelCount - 1 - rejectedCount);
    // A float holds every 16-bit value exactly, but 32-bit values above 16777216 may be rounded.
    distributionRawMin_ = static_cast<float>(minValue);
    distributionRawMax_ = static_cast<float>(maxValue);
    LOG(INFO) << "Volume image. First distribution value = " << distributionRawMin_
              << " | Last distribution value = " << distributionRawMax_;

    // Happens when the rate is above one half and the two ranks cross. For 100 voxels and a rate
    // of 0.75 the ranks are 75 and 24, so unless the values there are equal, the minimum exceeds
    // the maximum. The raw range is already stored by then, while the computed one keeps its
    // former values.
    if (robustMin > robustMax)
    {
      LOG(ERROR) << "Internal error in dose distribution computation! "
                 << "resultMin (" << static_cast<float>(robustMin) << ") > resultMax ("
                 << static_cast<float>(robustMax) << ")";
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }
    computedDistributionMin_ = static_cast<float>(robustMin);
    computedDistributionMax_ = static_cast<float>(robustMax);
  }

  void VelkoraMultiframeVolumeLoader::SetDisplayRange()
  {
    // One range for the whole dose, from its lowest value to its highest once the hottest few
    // voxels are left out: a colour then means the same dose in every slice and every view.
    const DicomInstanceParameters& parameters = volume_->GetDicomParameters();
    const float minValue = parameters.ApplyRescaleAndDoseScaling(distributionRawMin_);
    const float maxValue = parameters.ApplyRescaleAndDoseScaling(computedDistributionMax_);
    LOG(INFO) << "Dose colour range: " << minValue << " to " << maxValue << " "
              << parameters.GetDoseUnits();
    volume_->SetDisplayRange(minValue, maxValue);
  }

  void VelkoraMultiframeVolumeLoader::SetUncompressedPixelData(const std::string& pixelData)
  {
    switch (volume_->GetPixelData().GetFormat())
    {
    case Velkora::PixelFormat_Grayscale16:
      CopyPixelData<uint16_t>(pixelData);
      ComputeDistribution<uint16_t>();
      break;

    case Velkora::PixelFormat_SignedGrayscale16:
      CopyPixelData<int16_t>(pixelData);
      ComputeDistribution<int16_t>();
      break;

    case Velkora::PixelFormat_Grayscale32:
      CopyPixelData<uint32_t>(pixelData);
      ComputeDistribution<uint32_t>();
      break;

    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }

    SetDisplayRange();
    volume_->IncrementRevision();
    pixelDataLoaded_ = true;
    Broadcast(DicomVolumeImage::ContentUpdatedMessage(*volume_));
  }
} // namespace VelkoraKrale
