// Base64 decoding of a 200 kB JPEG payload in the WebAssembly build, as the viewer runs it,
// next to memcpy of the same bytes; timed with std::chrono under Node.js (Google Benchmark is
// not built for the browser).
#include "Toolbox/Toolbox.h"
#include "Toolbox/benchmarks/EncodingsBenchmarkPayload.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
  typedef std::chrono::steady_clock Clock;

  // The best of several batches of about 20 ms, in microseconds per call: V8 swaps in its
  // optimised code only after a while.
  double BestMicroseconds(const std::function<void()>& f)
  {
    unsigned int iterations = 1;
    double best = 1e30;
    for (int round = 0; round < 12; round++)
    {
      const Clock::time_point start = Clock::now();
      for (unsigned int i = 0; i < iterations; i++)
      {
        f();
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      best = std::min(best, seconds * 1e6 / iterations);
      if (seconds < 0.02)
      {
        iterations *= 2;
      }
    }
    return best;
  }

  volatile char sink;
} // namespace

int main()
{
  using namespace Velkora;
  const std::string bytes = MakeJpegLikeBytes(kJpegPayloadSize);
  std::string base64;
  Toolbox::EncodeBase64(base64, bytes);

  std::string decoded;
  const double decode = BestMicroseconds(
      [&]
      {
        Toolbox::DecodeBase64(decoded, base64);
        sink = decoded[decoded.size() / 2];
      });

  std::vector<char> target(bytes.size());
  const double copy = BestMicroseconds(
      [&]
      {
        memcpy(target.data(), bytes.data(), bytes.size());
        sink = target[target.size() / 2];
      });

  printf("%-32s %10.1f us %8.1f MB/s\n", "DecodeBase64Jpeg200kB", decode, bytes.size() / decode);
  printf("%-32s %10.1f us %8.1f MB/s\n", "MemcpyJpeg200kB", copy, bytes.size() / copy);
  printf("%-32s %10.2f\n", "DecodeBase64 / memcpy", decode / copy);
  return decoded == bytes ? 0 : 1;
}
