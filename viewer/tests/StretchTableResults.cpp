// Prints what StretchTable gives on a fixed table of ranges, one range a line: whether it runs
// the vectorised form, and a digest of the stretched rows. Built natively and for WebAssembly,
// where the vectorised form is compiled to WebAssembly SIMD: the test
// tests/node/StretchTableAgreementTest.js runs both and compares.
#include "Oracle/StretchTable.h"
#include "support/StretchRanges.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

using namespace VelkoraKrale;

namespace
{
  typedef StretchRanges::Range Case;

  // FNV-1a over the target's rows.
  uint64_t Digest(const Velkora::ImageAccessor& image)
  {
    uint64_t hash = 14695981039346656037ull;
    const size_t rowSize = static_cast<size_t>(image.GetWidth()) * image.GetBytesPerPixel();
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      const uint8_t* row = static_cast<const uint8_t*>(image.GetConstRow(y));
      for (size_t i = 0; i < rowSize; i++)
      {
        hash = (hash ^ row[i]) * 1099511628211ull;
      }
    }
    return hash;
  }

  void Print(const Case& c, const Velkora::ImageAccessor& values)
  {
    const StretchTable table(c.format, c.low, c.high);
    Velkora::Image target(c.format, values.GetWidth(), values.GetHeight());
    table.Apply(target, values);
    printf("stretch %d %d %d %d %016" PRIx64 "\n", static_cast<int>(c.format), c.low, c.high,
           table.IsVectorised() ? 1 : 0, Digest(target));
  }
} // namespace

int main()
{
  // Every value, in rows whose width leaves the vectorised form blocks of 32, one of 16 and a
  // tail of 13.
  const unsigned int width = 256 + 32 + 16 + 13;
  Velkora::Image values(Velkora::PixelFormat_Grayscale8, width, 3);
  for (unsigned int y = 0; y < values.GetHeight(); y++)
  {
    uint8_t* row = static_cast<uint8_t*>(values.GetRow(y));
    for (unsigned int x = 0; x < width; x++)
    {
      row[x] = static_cast<uint8_t>(x * 7 + 85 * y);
    }
  }

  std::vector<Case> cases = {
      {Velkora::PixelFormat_SignedGrayscale16, -1000, 3000},
      {Velkora::PixelFormat_SignedGrayscale16, -1024, 3071},
      {Velkora::PixelFormat_SignedGrayscale16, -32768, 32767},
      {Velkora::PixelFormat_SignedGrayscale16, 0, 65535},
      {Velkora::PixelFormat_Grayscale16, 0, 65535},
      {Velkora::PixelFormat_Grayscale16, -1024, 3071},
      {Velkora::PixelFormat_Grayscale16, 40000, 65535},
      {Velkora::PixelFormat_SignedGrayscale16, 40000, 65535},
      {Velkora::PixelFormat_Grayscale16, 5, 5},
      {Velkora::PixelFormat_Grayscale8, 10, 20},
      {Velkora::PixelFormat_Float32, -1000, 3000},
  };
  StretchRanges::AppendCtRanges(cases, 11, 400);

  for (const Case& c : cases)
  {
    Print(c, values);
  }
  printf("end\n");
  return 0;
}
