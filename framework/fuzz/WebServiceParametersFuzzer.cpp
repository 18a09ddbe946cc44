// libFuzzer target: web-service parameters read from an arbitrary JSON document either raise a
// framework error and stay unchanged, or write a form that reads back to the same parameters.
#include "Core/VelkoraException.h"
#include "Serialization/WebServiceParameters.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Velkora;

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  Json::Value Serialized(const WebServiceParameters& p, bool advanced)
  {
    Json::Value value;
    p.Serialize(value, advanced, true);
    return value;
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  Json::Value doc;
  if (!Toolbox::ReadJson(doc, reinterpret_cast<const char*>(data), size))
  {
    return 0;
  }

  WebServiceParameters p;
  const Json::Value before = Serialized(p, true);
  try
  {
    p.Unserialize(doc);
  }
  catch (const VelkoraException&)
  {
    Check(Serialized(p, true) == before); // Unchanged by a failed read
    return 0;
  }

  for (bool advanced : {false, true})
  {
    const Json::Value written = Serialized(p, advanced);
    WebServiceParameters reread(written);
    Check(Serialized(reread, advanced) == written);
  }
  Json::Value shown;
  p.FormatPublic(shown);
  return 0;
}
