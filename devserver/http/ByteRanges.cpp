// The "Range" header of a GET: which parts of an answer's body the client wants.
#include "http/ByteRanges.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "http/HttpSettings.h"

#include <algorithm>
#include <cstdlib>

namespace KraleDevServer
{
  namespace
  {
    // Turns a Range header into byte positions and cuts these out of a body. Parse must come
    // first: Extract relies on its pairs being in order and within the body, and does not check
    // them again. The ranges stay in the order of the header, neither sorted nor merged.
    const char* const BOUNDARY = "krale-byteranges-3d5e1f";

    bool ParseNumber(uint64_t& target, const std::string& text)
    {
      // The largest number of 19 digits still fits 64 bits, so strtoull cannot overflow.
      if (text.empty() || text.size() > 19 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        return false;
      target = std::strtoull(text.c_str(), nullptr, 10);
      return true;
    }

    std::string Trim(const std::string& text)
    {
      const size_t first = text.find_first_not_of(" \t");
      const size_t last = text.find_last_not_of(" \t");
      return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
  } // namespace

  bool ByteRanges::Parse(Ranges& ranges, const std::string& header, uint64_t size)
  {
    ranges.clear();
    if (header.compare(0, 6, "bytes=") != 0)
      return false;

    std::vector<std::string> specs;
    for (size_t start = 6;;)
    {
      const size_t comma = header.find(',', start);
      specs.push_back(
          Trim(header.substr(start, comma == std::string::npos ? comma : comma - start)));
      if (comma == std::string::npos)
        break;
      start = comma + 1;
    }
    if (specs.size() > HttpSettings::MAX_RANGES)
    {
      SERVER_LOG(Warning) << "Refused a request for " << specs.size() << " ranges";
      throw HttpError(416, 3,
                      "At most " + std::to_string(HttpSettings::MAX_RANGES) + " ranges a request");
    }

    for (const std::string& spec : specs)
    {
      const size_t dash = spec.find('-');
      if (dash == std::string::npos)
        return false;
      uint64_t first = 0, last = 0;
      if (dash == 0)
      {
        // "-n": the last n bytes.
        if (!ParseNumber(last, spec.substr(1)))
          return false;
        if (last == 0 || size == 0)
          continue;
        first = last >= size ? 0 : size - last;
        last = size - 1;
      }
      else
      {
        if (!ParseNumber(first, spec.substr(0, dash)))
          return false;
        if (dash + 1 == spec.size())
          last = size == 0 ? 0 : size - 1;
        else if (!ParseNumber(last, spec.substr(dash + 1)) || last < first)
          return false;
        if (first >= size)
          continue;
        if (last >= size)
          last = size - 1;
      }
      ranges.push_back(std::make_pair(first, last));
    }
    if (ranges.empty())
      throw HttpError(416, 3, "No range lies within the " + std::to_string(size) + " bytes");
    Coalesce(ranges);
    return true;
  }

  void ByteRanges::Coalesce(Ranges& ranges)
  {
    Ranges sorted = ranges;
    std::sort(sorted.begin(), sorted.end());
    Ranges merged;
    for (const auto& range : sorted)
    {
      // Overlapping or adjacent: one range.
      if (!merged.empty() && range.first <= merged.back().second + 1)
        merged.back().second = std::max(merged.back().second, range.second);
      else
        merged.push_back(range);
    }
    // Ranges that neither overlap nor touch keep the order the client gave.
    if (merged.size() < ranges.size())
      ranges.swap(merged);
  }

  std::string ByteRanges::DescribeRange(const std::pair<uint64_t, uint64_t>& range, uint64_t size)
  {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.second) + "/" +
           std::to_string(size);
  }

  std::string ByteRanges::Extract(std::string& contentType, const Ranges& ranges,
                                  const std::string& body)
  {
    // Both ends are included, hence the + 1: 0 to 99 are 100 bytes.
    const auto part = [&body](const std::pair<uint64_t, uint64_t>& range)
    { return body.substr(range.first, range.second - range.first + 1); };
    if (ranges.size() == 1)
      return part(ranges[0]);

    std::string result;
    for (const auto& range : ranges)
    {
      result += std::string("--") + BOUNDARY + "\r\n";
      if (!contentType.empty())
        result += "Content-Type: " + contentType + "\r\n";
      result += "Content-Range: " + DescribeRange(range, body.size()) + "\r\n\r\n";
      result += part(range) + "\r\n";
    }
    result += std::string("--") + BOUNDARY + "--\r\n";
    // Replaced only now, since the parts above carry the body's own type.
    contentType = std::string("multipart/byteranges; boundary=") + BOUNDARY;
    return result;
  }
} // namespace KraleDevServer
