// Sends each request to the plug-ins' routes first, then to the built-in route groups; answers 404
// when nobody takes it and turns every failure into a JSON error answer.
#pragma once

#include "http/IRestDispatcher.h"

#include <vector>

namespace KraleDevServer
{
  class IRouteGroup;
  class IPluginRoutes;

  class RestRouter : public IRestDispatcher
  {
  public:
    // `plugins` may be null (no plug-in loaded).
    explicit RestRouter(IPluginRoutes* plugins) : plugins_(plugins) {}

    // Groups are tried in the order they were added; the router does not own them.
    void AddGroup(IRouteGroup& group) { groups_.push_back(&group); }

    void Dispatch(RestResponse& response, const RestRequest& request, bool withPlugins) override;

  private:
    void DispatchUnprotected(RestResponse& response, const RestRequest& request, bool withPlugins);

    IPluginRoutes* plugins_;
    std::vector<IRouteGroup*> groups_;
  };
} // namespace KraleDevServer
