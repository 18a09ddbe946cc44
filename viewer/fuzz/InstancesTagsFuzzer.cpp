// libFuzzer target: the CT loader given an arbitrary answer to the series' instances-tags request
// must build a consistent volume geometry from the slice sorter or stop, never misbehave. The
// first byte picks the mode: either the rest is the whole JSON answer, or it gives a well-formed
// series of one to 16 slices whose positions, orientations, spacings and sizes come from the
// bytes, so that the sorter and the spacing check are reached as often as the JSON checks.
#include "Geometry/VolumeImageGeometry.h"
#include "Loaders/VelkoraSeriesVolumeProgressiveLoader.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include "support/TestLoadersContext.h"

#include <json/json.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

using namespace VelkoraKrale;

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  Json::Value Tag(const std::string& value)
  {
    Json::Value tag;
    tag["Type"] = "String";
    tag["Value"] = value;
    return tag;
  }

  // Small numbers mostly, and now and then the extreme ones a file may hold.
  std::string Number(const uint8_t*& data, size_t& size)
  {
    if (size < 1)
    {
      return "0";
    }
    const uint8_t kind = *data++;
    size--;
    if ((kind & 7) == 0 && size >= sizeof(double))
    {
      double value;
      memcpy(&value, data, sizeof(value));
      data += sizeof(value);
      size -= sizeof(value);
      char text[64];
      snprintf(text, sizeof(text), "%.17g", value);
      return text;
    }
    return std::to_string(static_cast<int>(kind >> 3) - 16) + ((kind & 1) ? ".5" : "");
  }

  std::string Numbers(const uint8_t*& data, size_t& size, unsigned int count)
  {
    std::string text;
    for (unsigned int i = 0; i < count; i++)
    {
      text += (i == 0 ? "" : "\\") + Number(data, size);
    }
    return text;
  }

  std::string MakeSeries(const uint8_t* data, size_t size)
  {
    const char* orientations[] = {"1\\0\\0\\0\\1\\0", "1\\0\\0\\0\\0\\-1", "0\\1\\0\\0\\0\\-1",
                                  nullptr};
    Json::Value series(Json::objectValue);
    const unsigned int count = size > 0 ? 1 + data[0] % 16 : 1;
    for (unsigned int k = 0; k < count; k++)
    {
      const uint8_t flags = size > 1 ? data[1] : 0;
      if (size > 2)
      {
        data += 2;
        size -= 2;
      }
      Json::Value tags;
      tags["0020,000d"] = Tag("1.2.3");
      tags["0020,000e"] = Tag("1.2.3.4");
      tags["0008,0018"] = Tag("1.2.3.4." + std::to_string(k));
      tags["0008,0016"] = Tag("1.2.840.10008.5.1.4.1.1.2");
      tags["0028,0011"] = Tag(std::to_string(1 + (flags & 3)));
      tags["0028,0010"] = Tag(std::to_string(1 + ((flags >> 2) & 1)));
      tags["0028,0100"] = Tag("16");
      tags["0028,0101"] = Tag("16");
      tags["0028,0102"] = Tag("15");
      tags["0028,0103"] = Tag((flags & 8) ? "1" : "0");
      tags["0028,0002"] = Tag("1");
      tags["0028,0004"] = Tag("MONOCHROME2");
      tags["0028,0030"] = Tag((flags & 16) ? Numbers(data, size, 2) : "0.5\\0.5");
      tags["0020,0032"] = Tag(Numbers(data, size, 3));
      const char* orientation = orientations[(flags >> 5) & 3];
      tags["0020,0037"] = Tag(orientation ? orientation : Numbers(data, size, 6));
      if (flags & 128)
      {
        tags["0028,0008"] = Tag(Number(data, size));
      }
      series["i" + std::to_string(k)] = tags;
    }
    return series.toStyledString();
  }
} // namespace

// The loader's error entries would flood the output and slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  static std::ostream discard(nullptr);
  Velkora::Logging::SetErrorWarnInfoLoggingStreams(discard, discard, discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size == 0)
  {
    return 0;
  }
  const std::string answer = (data[0] & 1)
                                 ? MakeSeries(data + 1, size - 1)
                                 : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

  TestLoadersContext context;
  auto volume = std::make_shared<DicomVolumeImage>();
  auto loader = VelkoraSeriesVolumeProgressiveLoader::CreateLoader(context, volume, true);
  loader->LoadSeries("s");
  FakeOracle& oracle = context.GetOracle();
  Check(oracle.GetRunningCount() == 1);
  oracle.Succeed(0, answer);

  if (loader->HasGeometry())
  {
    const VolumeImageGeometry& geometry = loader->GetImageGeometry();
    const Vector size3 = geometry.GetVoxelSize(ProjectionAxis_Axial);
    if (geometry.GetDepth() > 0)
    {
      Check(std::isfinite(size3[0]) && std::isfinite(size3[1]) && std::isfinite(size3[2]));
      Check(geometry.GetWidth() > 0 && geometry.GetHeight() > 0);
      Check(!volume->HasGeometry() || volume->GetPixelData().GetDepth() == geometry.GetDepth());
    }
  }
  return 0;
}
