// Conversion between header maps and the host's parallel header arrays.
#include "PluginHttpHeaders.h"

#include "Core/VelkoraException.h"

#include <limits>

namespace VelkoraPlugins
{
  // Turns a header map into two pointer arrays with matching indexes for the host, and a request's
  // arrays back into a map. The outgoing arrays borrow the map's strings, while the incoming
  // direction copies each text, so its result does not depend on the request record.
  PluginHttpHeaders::PluginHttpHeaders(const HttpHeaders& headers)
  {
    if (headers.size() > std::numeric_limits<uint32_t>::max())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }

    keys_.reserve(headers.size());
    values_.reserve(headers.size());

    for (HttpHeaders::const_iterator it = headers.begin(); it != headers.end(); ++it)
    {
      keys_.push_back(it->first.c_str());
      values_.push_back(it->second.c_str());
    }
  }

  void GetHttpHeaders(HttpHeaders& target, const VelkoraPluginHttpRequest& request)
  {
    target.clear();

    // A count of 0 with null arrays is accepted and gives an empty map.
    if (request.headersCount > 0 &&
        (request.headersKeys == nullptr || request.headersValues == nullptr))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer,
                                      "Request record with headers but no header arrays", false);
    }

    for (uint32_t i = 0; i < request.headersCount; i++)
    {
      const char* key = request.headersKeys[i];
      const char* value = request.headersValues[i];
      // A null name is stored under the empty string, since building a std::string from null is
      // undefined.
      target[key ? key : ""] = (value ? value : "");
    }
  }
} // namespace VelkoraPlugins
