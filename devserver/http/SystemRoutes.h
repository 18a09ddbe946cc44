// "/system", "/plugins", "/plugins/{name}" and "/plugins/explorer.js" (the explorer scripts of the
// plug-ins).
#pragma once

#include "http/IRouteGroup.h"

#include <string>

namespace KraleDevServer
{
  class IPluginRoutes;

  class SystemRoutes : public IRouteGroup
  {
  public:
    // `plugins` may be null. With `webViewer` the built-in stand-in of the web-viewer plug-in is
    // listed among the plug-ins (its routes are WebViewerRoutes).
    SystemRoutes(const std::string& serverVersion, IPluginRoutes* plugins, bool webViewer)
        : serverVersion_(serverVersion), plugins_(plugins), webViewer_(webViewer)
    {
    }

    bool Handle(RestResponse& response, const RestRequest& request) override;

    // Name of the built-in web-viewer stand-in, as "/plugins" lists it.
    static const char* WEB_VIEWER;

  private:
    std::string serverVersion_;
    IPluginRoutes* plugins_;
    bool webViewer_;
  };
} // namespace KraleDevServer
