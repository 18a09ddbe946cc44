// libFuzzer target: the arguments of a tags request ("ignore-length" tag lists, "short",
// "simplify") as the tag routes read them into the JSON writer.
#include "common/HttpError.h"
#include "dicom/TagJsonWriter.h"
#include "http/InstanceContentRoutes.h"
#include "http/RestRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string query(reinterpret_cast<const char*>(data), size);
  try
  {
    const RestRequest request("GET", "/instances/x/tags?" + query);
    TagJsonWriter writer;
    InstanceContentRoutes::ConfigureWriter(writer, request);
  }
  catch (const HttpError& e)
  {
    if (e.GetStatus() != 400)
      __builtin_trap();
  }
  return 0;
}
