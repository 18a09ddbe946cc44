// libFuzzer target: a "Range" header against a body whose size the first two bytes give, through
// the parser and the 206 body; every range it accepts lies within the body.
#include "common/HttpError.h"
#include "http/ByteRanges.h"
#include "http/HttpSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const size_t bodySize = data[0] | (data[1] << 8);
  const std::string header(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string body(bodySize, 'x');
  for (size_t i = 0; i < bodySize; i++)
    body[i] = static_cast<char>(i * 7);
  try
  {
    ByteRanges::Ranges ranges;
    if (!ByteRanges::Parse(ranges, header, bodySize))
      return 0;
    if (ranges.empty() || ranges.size() > HttpSettings::MAX_RANGES)
      __builtin_trap();
    uint64_t total = 0;
    for (const auto& range : ranges)
    {
      if (range.first > range.second || range.second >= bodySize)
        __builtin_trap();
      total += range.second - range.first + 1;
    }
    std::string type = "application/dicom";
    const std::string answer = ByteRanges::Extract(type, ranges, body);
    if (ranges.size() == 1 && answer != body.substr(ranges[0].first, total))
      __builtin_trap();
    if (answer.size() < total)
      __builtin_trap();
    ByteRanges::DescribeRange(ranges[0], bodySize);
  }
  catch (const HttpError&)
  {
  }
  return 0;
}
