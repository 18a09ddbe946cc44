// What the router and the system routes ask of the loaded plug-ins. The plug-in host answers it, so
// that the HTTP side needs nothing of the plug-in side.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace KraleDevServer
{
  class RestRequest;
  class RestResponse;

  class IPluginRoutes
  {
  public:
    struct PluginDescription
    {
      std::string name;
      std::string version;
      bool hasDescription = false;
      std::string description;
      bool hasRootUri = false;
      std::string rootUri;
      bool extendsExplorer = false;
    };

    virtual ~IPluginRoutes() {}

    // Runs the first plug-in route that matches the request's path. False when none matches.
    virtual bool HandleRequest(RestResponse& response, const RestRequest& request) = 0;

    // The loaded plug-ins, in loading order.
    virtual std::vector<PluginDescription> DescribePlugins() const = 0;

    // The explorer scripts of every plug-in (plug-in name, script), in the order they were set.
    virtual std::vector<std::pair<std::string, std::string>> GetExplorerScripts() const = 0;
  };
} // namespace KraleDevServer
