// libFuzzer target: a multipart body fed in chunks of sizes taken from the input must give the
// same parts, end and error as the same body fed whole, and never misbehave.
#include "Core/VelkoraException.h"
#include "Http/MultipartStreamReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
  class Collector : public Velkora::MultipartStreamReader::IHandler
  {
  public:
    std::vector<std::string> parts_; // headers and body flattened into one text

    void HandlePart(const Velkora::HttpToolbox::Arguments& headers, const void* part,
                    size_t size) override
    {
      std::string text;
      for (const auto& header : headers)
      {
        text += header.first + ":" + header.second + "\n";
      }
      parts_.push_back(text + "\n" + std::string(reinterpret_cast<const char*>(part), size));
    }
  };

  struct Outcome
  {
    std::vector<std::string> parts;
    bool done;
    int code;
  };

  // `cuts` gives the size of each chunk in turn (0 means the rest); `blockSize` the re-parse step.
  Outcome Read(const std::string& body, const std::vector<size_t>& cuts, size_t blockSize)
  {
    Collector collector;
    Velkora::MultipartStreamReader reader("XY");
    reader.SetHandler(collector);
    reader.SetBlockSize(blockSize);
    int code = 0;
    try
    {
      size_t pos = 0;
      for (size_t i = 0; pos < body.size(); i++)
      {
        const size_t size = (i < cuts.size() && cuts[i] != 0) ? cuts[i] : body.size() - pos;
        const size_t n = std::min(size, body.size() - pos);
        reader.AddChunk(body.data() + pos, n);
        pos += n;
      }
      reader.CloseStream();
    }
    catch (const Velkora::VelkoraException& e)
    {
      code = e.GetErrorCode();
    }
    return Outcome{collector.parts_, reader.IsDone(), code};
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
  {
    return 0;
  }
  // The first bytes choose the block size and the chunk sizes; the rest is the body.
  const size_t blockSize = 1 + data[0] % 32;
  const size_t cutCount = data[1] % 16;
  if (size < 2 + cutCount)
  {
    return 0;
  }
  std::vector<size_t> cuts;
  for (size_t i = 0; i < cutCount; i++)
  {
    cuts.push_back(data[2 + i] % 24);
  }
  const std::string body(reinterpret_cast<const char*>(data) + 2 + cutCount, size - 2 - cutCount);

  const Outcome whole = Read(body, {}, 10 * 1024 * 1024);
  const Outcome chunked = Read(body, cuts, blockSize);
  if (whole.parts != chunked.parts || whole.done != chunked.done || whole.code != chunked.code)
  {
    abort();
  }
  const int code = whole.code;
  if (code != 0 && code != Velkora::ErrorCode_NetworkProtocol &&
      code != Velkora::ErrorCode_ParameterOutOfRange)
  {
    abort();
  }
  return 0;
}
