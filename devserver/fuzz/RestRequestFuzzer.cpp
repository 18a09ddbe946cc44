// libFuzzer target: a request target through the percent-decoding of its path segments and query
// arguments; a decoded segment never holds a "/" that would split it, and decoding what was
// encoded gives the original back.
#include "common/HttpError.h"
#include "http/RestRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

namespace
{
  std::string Encode(const std::string& text)
  {
    static const char HEX[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text)
    {
      encoded += '%';
      encoded += HEX[c >> 4];
      encoded += HEX[c & 15];
    }
    return encoded;
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  try
  {
    RestRequest request("GET", text);
    if (request.GetPath().empty() || request.GetPath()[0] != '/')
      __builtin_trap();
    for (const std::string& segment : request.GetSegments())
    {
      // The segment, encoded as a whole, comes back as one segment.
      RestRequest again("GET", "/" + Encode(segment));
      if (again.GetSegments().size() != 1 || again.GetSegments()[0] != segment)
        __builtin_trap();
    }
    for (const auto& argument : request.GetArguments())
    {
      if (!request.HasArgument(argument.first) || request.GetArgumentValues(argument.first).empty())
        __builtin_trap();
    }
  }
  catch (const HttpError&)
  {
  }

  // An encoded NUL never comes out of the decoding.
  std::string decoded;
  for (bool plusIsSpace : {false, true})
  {
    if (RestRequest::DecodeComponent(decoded, text, plusIsSpace) &&
        decoded.find('\0') != std::string::npos && text.find('\0') == std::string::npos)
      __builtin_trap();
  }
  std::string round;
  if (text.find('\0') == std::string::npos &&
      (!RestRequest::DecodeComponent(round, Encode(text), false) || round != text))
    __builtin_trap();
  return 0;
}
