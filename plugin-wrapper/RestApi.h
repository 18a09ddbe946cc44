// Calls on the server's own REST interface and outgoing HTTP calls, with their answers converted.
// "applyPlugins" selects the second service of each pair (3010, 3011, 3012, 3013, the flag of
// 3015). Every call returns false when the resource is missing (codes 7 and 17) and raises any
// other failure with the host's code.
#pragma once

#include "PluginHttpHeaders.h"

#include <json/value.h>

#include <cstddef>
#include <string>

namespace VelkoraPlugins
{
  // On success "result" becomes the answer (empty for an empty answer); untouched otherwise.
  bool RestApiGetString(std::string& result, const std::string& uri, bool applyPlugins);

  bool RestApiGetString(std::string& result, const std::string& uri, const HttpHeaders& headers,
                        bool applyPlugins);

  // On success with a non-empty answer "result" is parsed from it (ErrorCode_BadFileFormat when
  // it is not JSON); an empty answer or a missing resource leaves it untouched.
  bool RestApiGet(Json::Value& result, const std::string& uri, bool applyPlugins);

  bool RestApiGet(Json::Value& result, const std::string& uri, const HttpHeaders& headers,
                  bool applyPlugins);

  // A non-empty answer is copied into "result"; an empty one leaves it untouched.
  bool RestApiPost(std::string& result, const std::string& uri, const void* body, size_t bodySize,
                   bool applyPlugins);

  bool RestApiPost(Json::Value& result, const std::string& uri, const void* body, size_t bodySize,
                   bool applyPlugins);

  bool RestApiPost(Json::Value& result, const std::string& uri, const Json::Value& body,
                   bool applyPlugins);

  bool RestApiPut(Json::Value& result, const std::string& uri, const void* body, size_t bodySize,
                  bool applyPlugins);

  bool RestApiPut(Json::Value& result, const std::string& uri, const Json::Value& body,
                  bool applyPlugins);

  // Services 3003 and 3012.
  bool RestApiDelete(const std::string& uri, bool applyPlugins);

  // Service 18 with the DELETE method; empty user name and password are sent as null.
  bool HttpDelete(const std::string& url, const std::string& username, const std::string& password);
} // namespace VelkoraPlugins
