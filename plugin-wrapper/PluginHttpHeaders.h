// HTTP headers as the host interface passes them: a count and two parallel arrays of texts.
#pragma once

#include "VelkoraPluginInterface.h"

#include <map>
#include <string>
#include <vector>

namespace VelkoraPlugins
{
  typedef std::map<std::string, std::string> HttpHeaders;

  // Views over a header map, in the map's (sorted) order; valid while the map is unchanged.
  class PluginHttpHeaders
  {
  private:
    std::vector<const char*> keys_;
    std::vector<const char*> values_;

  public:
    explicit PluginHttpHeaders(const HttpHeaders& headers);

    PluginHttpHeaders(const PluginHttpHeaders&) = delete;
    PluginHttpHeaders& operator=(const PluginHttpHeaders&) = delete;

    uint32_t GetSize() const { return static_cast<uint32_t>(keys_.size()); }

    // Null when there is no header.
    const char* const* GetKeys() const { return keys_.empty() ? nullptr : keys_.data(); }

    const char* const* GetValues() const { return values_.empty() ? nullptr : values_.data(); }
  };

  // The headers of a request, in the record's order: a repeated name keeps its last value.
  void GetHttpHeaders(HttpHeaders& target, const VelkoraPluginHttpRequest& request);
} // namespace VelkoraPlugins
