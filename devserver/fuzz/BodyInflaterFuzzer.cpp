// libFuzzer target: a compressed request body, cut into the pieces it may arrive in, through the
// inflater of the front end; it never hands on more than 64 kB at once.
#include "common/HttpError.h"
#include "http/BodyInflater.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2)
    return 0;
  const char* encodings[] = {"gzip", "x-gzip", "deflate", "br"};
  const char* encoding = encodings[data[0] % 4];
  const size_t piece = 1 + data[1]; // as the network cuts the body
  data += 2;
  size -= 2;
  try
  {
    BodyInflater inflater(encoding);
    size_t total = 0;
    for (size_t offset = 0; offset < size; offset += piece)
    {
      inflater.Feed(reinterpret_cast<const char*>(data) + offset, std::min(piece, size - offset),
                    [&total](const char*, size_t n)
                    {
                      if (n > 65536)
                        __builtin_trap();
                      total += n;
                      if (total > (size_t(64) << 20))
                        throw HttpError(413, 8, "larger than the limit");
                    });
    }
    inflater.Finish();
  }
  catch (const HttpError&)
  {
  }
  return 0;
}
