// libFuzzer target: any JSON document read as the server's tag JSON either is refused with one of
// its two error codes or gives a map whose values the image-information reader and the numeric
// readers take without misbehaving.
#include "Core/VelkoraException.h"
#include "DicomFormat/DicomImageInformation.h"
#include "DicomFormat/DicomMap.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"
#include "Toolbox/Toolbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  void ReadNumbers(const Velkora::DicomValue& value)
  {
    int32_t i;
    uint32_t u;
    double d;
    value.ParseInteger32(i);
    value.ParseUnsignedInteger32(u);
    value.ParseFirstUnsignedInteger32(u);
    if (value.ParseDouble(d))
    {
      Check(d == d && d - d == 0); // finite
    }
  }

  void ReadImageInformation(const Velkora::DicomMap& map)
  {
    using namespace Velkora;
    try
    {
      const DicomImageInformation information(map);
      Check(information.GetBitsStored() <= information.GetBitsAllocated());
      // A default High Bit comes from Bits Stored and never wraps.
      Check(map.HasTag(DICOM_TAG_HIGH_BIT) || information.GetHighBit() < 32);
      PixelFormat format;
      information.ExtractPixelFormat(format, false);
      information.ExtractPixelFormat(format, true);
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_NotImplemented ||
            e.GetErrorCode() == ErrorCode_IncompatibleImageFormat ||
            e.GetErrorCode() == ErrorCode_BadFileFormat);
    }
  }
} // namespace

// The warning about structure sets would flood the output and slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  static std::ostream discard(nullptr);
  Velkora::Logging::SetErrorWarnInfoLoggingStreams(discard, discard, discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  Json::Value json;
  if (size == 0 || !Toolbox::ReadJson(json, data + 1, size - 1))
  {
    return 0;
  }

  // The first byte chooses the flags, so that both readings of sequences are covered.
  const bool keepSequences = (data[0] & 1) != 0;
  DicomMap map;
  try
  {
    map.ReadFromTagsJson(json, false, keepSequences);
  }
  catch (const VelkoraException& e)
  {
    Check(e.GetErrorCode() == ErrorCode_BadFileFormat ||
          e.GetErrorCode() == ErrorCode_CorruptedFile);
    return 0;
  }

  std::set<DicomTag> tags;
  map.GetTags(tags);
  Check(tags.size() == map.GetSize());
  for (const DicomTag& tag : tags)
  {
    const DicomValue& value = map.GetValue(tag);
    Check(value.IsString() || (keepSequences && value.IsSequence()));
    ReadNumbers(value);
  }

  ReadImageInformation(map);

  std::unique_ptr<DicomMap> copy(map.Clone());
  Check(copy->GetSize() == map.GetSize());
  return 0;
}
