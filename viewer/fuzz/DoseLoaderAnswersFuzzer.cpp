// libFuzzer target: the dose loader given arbitrary answers to its four requests must load a
// consistent volume or stop its chain, never misbehave. The first byte picks the mode: either
// the input is cut at NUL bytes into the tags document, the offsets, the transfer syntax and
// the pixel data, or the tags are a well-formed dose whose size and layout come from the next
// bytes, the rest giving the offsets and the pixel data, so that the copy and the ranges are
// reached as often as the checks before them.
#include "Loaders/VelkoraMultiframeVolumeLoader.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include "support/TestDoseInstance.h"
#include "support/TestLoadersContext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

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

  struct Answers
  {
    std::string tags;
    std::string offsets;
    std::string syntax;
    std::string pixels;
  };

  void SplitAtNul(Answers& answers, const std::string& input)
  {
    std::string* parts[] = {&answers.tags, &answers.offsets, &answers.syntax, &answers.pixels};
    size_t start = 0;
    for (size_t i = 0; i < 4 && start <= input.size(); i++)
    {
      const size_t end = (i == 3) ? input.size() : input.find('\0', start);
      *parts[i] = input.substr(start, (end == std::string::npos ? input.size() : end) - start);
      start = (end == std::string::npos ? input.size() : end) + 1;
    }
  }

  // A dose of 1 to 8 columns, rows and frames, 16 or 32 bits, offsets and pixels from the input.
  void MakeWellFormed(Answers& answers, const uint8_t* data, size_t size)
  {
    if (size < 4)
    {
      return;
    }
    const unsigned int columns = 1 + data[0] % 8, rows = 1 + data[1] % 8, frames = 1 + data[2] % 8;
    const bool is16 = (data[3] & 1) != 0;
    TestDoseInstance::Tags changes = {
        {Velkora::DICOM_TAG_COLUMNS, std::to_string(columns)},
        {Velkora::DICOM_TAG_ROWS, std::to_string(rows)},
        {Velkora::DICOM_TAG_BITS_ALLOCATED, is16 ? "16" : "32"},
        {Velkora::DICOM_TAG_BITS_STORED, is16 ? "16" : "32"},
        {Velkora::DICOM_TAG_HIGH_BIT, is16 ? "15" : "31"},
        {Velkora::DICOM_TAG_PIXEL_REPRESENTATION, (data[3] & 2) ? "1" : "0"},
    };
    answers.tags = TestDoseInstance::ToTagsJson(TestDoseInstance::MakeDoseTags(frames, changes));
    answers.syntax = "1.2.840.10008.1.2";

    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const size_t nul = rest.find('\0');
    answers.offsets = rest.substr(0, nul);
    answers.pixels = (nul == std::string::npos) ? std::string() : rest.substr(nul + 1);
  }

  // Answers each request as long as one runs; false once the chain asks for nothing more.
  void AnswerAll(FakeOracle& oracle, const Answers& answers)
  {
    while (oracle.GetRunningCount() > 0)
    {
      const auto& command = dynamic_cast<const VelkoraRestApiCommand&>(oracle.GetRunning(0));
      const std::string uri = command.GetUri();
      if (uri == "/instances/dose/tags")
      {
        oracle.Succeed(0, answers.tags);
      }
      else if (uri == "/instances/dose/content/3004,000c")
      {
        oracle.Succeed(0, answers.offsets);
      }
      else if (uri == "/instances/dose/metadata/TransferSyntax")
      {
        oracle.Succeed(0, answers.syntax);
      }
      else
      {
        Check(uri == "/instances/dose/content/7fe0,0010/0");
        oracle.Succeed(0, answers.pixels);
      }
    }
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

  Answers answers;
  if (data[0] & 1)
  {
    MakeWellFormed(answers, data + 1, size - 1);
  }
  else
  {
    SplitAtNul(answers, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  }

  TestLoadersContext context;
  auto volume = std::make_shared<DicomVolumeImage>();
  auto loader = VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
  loader->LoadInstance("dose");
  AnswerAll(context.GetOracle(), answers);

  if (loader->IsPixelDataLoaded())
  {
    const VolumeImageGeometry& geometry = volume->GetGeometry();
    const VoxelBuffer& voxels = volume->GetPixelData();
    Check(voxels.GetWidth() == geometry.GetWidth() && voxels.GetDepth() == geometry.GetDepth());
    Check(loader->GetDistributionRawMin() <= loader->GetComputedDistributionMin());
    Check(loader->GetComputedDistributionMin() <= loader->GetComputedDistributionMax());
    Check(loader->GetComputedDistributionMax() <= loader->GetDistributionRawMax());
  }
  return 0;
}
