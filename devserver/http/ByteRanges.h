// The "Range" header of a GET: which parts of an answer's body the client wants.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KraleDevServer
{
  class ByteRanges
  {
  public:
    // First and last byte, both included, 0-based.
    typedef std::vector<std::pair<uint64_t, uint64_t>> Ranges;

    // Fills `ranges` from a header such as "bytes=0-99,200-,-50" for a body of `size` bytes.
    // False when the header is absent or not a well-formed byte range (the whole body is then
    // answered). Throws HttpError 416 for more than HttpSettings::MAX_RANGES ranges, or when none
    // lies within the body. Overlapping and adjacent ranges are coalesced, so that no byte is
    // sent twice ("0-" eight times is the body once).
    static bool Parse(Ranges& ranges, const std::string& header, uint64_t size);

    // Merges the ranges that overlap or touch, in ascending order; ranges that do neither are
    // left as they are, in the client's order.
    static void Coalesce(Ranges& ranges);

    // The 206 body: the one range's bytes, or every range as a part of "multipart/byteranges",
    // with `contentType` and "Content-Range" per part. `contentType` gets the answer's type.
    static std::string Extract(std::string& contentType, const Ranges& ranges,
                               const std::string& body);

    // "bytes 0-99/1000", the Content-Range of a one-range answer.
    static std::string DescribeRange(const std::pair<uint64_t, uint64_t>& range, uint64_t size);
  };
} // namespace KraleDevServer
