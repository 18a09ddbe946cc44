// libFuzzer target: the name of a web-viewer image ("jpeg{quality}-{instance}_{frame}"); a name
// it accepts has a quality of at most three digits (the route checks its range) and a non-empty
// instance, and says the same once rebuilt.
#include "http/WebViewerRoutes.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string name(reinterpret_cast<const char*>(data), size);
  int quality = 0;
  std::string instance;
  unsigned int frame = 0;
  if (!WebViewerRoutes::ParseName(quality, instance, frame, name))
    return 0;
  if (quality < 0 || quality > 999 || instance.empty())
    __builtin_trap();
  int quality2 = 0;
  std::string instance2;
  unsigned int frame2 = 0;
  const std::string rebuilt =
      "jpeg" + std::to_string(quality) + "-" + instance + "_" + std::to_string(frame);
  if (!WebViewerRoutes::ParseName(quality2, instance2, frame2, rebuilt) || quality2 != quality ||
      instance2 != instance || frame2 != frame)
    __builtin_trap();
  return 0;
}
