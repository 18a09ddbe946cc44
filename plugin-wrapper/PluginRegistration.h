// What a plug-in registers with the server at start-up: REST routes, the change callback and
// its properties. Each raises the host's code when the server refuses.
#pragma once

#include "RestCallbackProtection.h"

#include "VelkoraPluginInterface.h"

#include <string>

namespace VelkoraPlugins
{
  // Service 1004; "uri" is the path as the server matches it.
  void RegisterRestCallback(const std::string& uri, VelkoraPluginRestCallback callback);

  // The same with "Handler" wrapped in Protect, so that no exception reaches the server.
  template <RestCallback Handler>
  void RegisterRestCallback(const std::string& uri)
  {
    RegisterRestCallback(uri, Internals::Protect<Handler>);
  }

  // Service 1003.
  void RegisterOnChangeCallback(VelkoraPluginOnChangeCallback callback);

  // Service 1001: the callback receives each new instance while the server stores it.
  void RegisterOnStoredInstanceCallback(VelkoraPluginOnStoredInstanceCallback callback);

  // Service 7.
  void SetPluginProperty(const std::string& plugin, VelkoraPluginProperty property,
                         const std::string& value);
} // namespace VelkoraPlugins
