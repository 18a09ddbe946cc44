// libFuzzer target: the nesting-depth scanner that guards DCMTK's recursive parser, with DCMTK
// itself as the oracle: the scanner must never see less depth than DCMTK builds, whatever the
// transfer syntax, its absence, or a preamble.
#include "DicomFuzzInput.h"
#include "dicom/SequenceDepthScanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace KraleDevServer;

namespace
{
  void Compare(const std::string& bytes)
  {
    const unsigned int scanned = SequenceDepthScanner::Measure(bytes, 1000);
    std::unique_ptr<DcmFileFormat> file = FuzzInput::ReadWithDcmtk(bytes);
    const unsigned int parsed = std::max(FuzzInput::MeasureDepth(*file->getMetaInfo()),
                                         FuzzInput::MeasureDepth(*file->getDataset()));
    if (scanned < parsed)
    {
      fprintf(stderr, "the scanner saw %u levels, DCMTK built %u\n", scanned, parsed);
      __builtin_trap();
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Compare(bytes);
  const std::string part10 = FuzzInput::AsPart10(bytes);
  if (part10 != bytes)
    Compare(part10);
  return 0;
}
