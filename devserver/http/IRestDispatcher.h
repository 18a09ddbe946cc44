// Runs one request through the server's REST routes; what internal calls of plug-ins go through.
#pragma once

namespace KraleDevServer
{
  class RestRequest;
  class RestResponse;

  class IRestDispatcher
  {
  public:
    virtual ~IRestDispatcher() {}

    // Always leaves an answer in `response` (errors included); never throws. With `withPlugins`
    // the plug-ins' routes are tried before the built-in ones.
    virtual void Dispatch(RestResponse& response, const RestRequest& request, bool withPlugins) = 0;
  };
} // namespace KraleDevServer
