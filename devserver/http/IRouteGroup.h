// A family of built-in REST routes (DICOM resources, images, explorer files...).
#pragma once

namespace KraleDevServer
{
  class RestRequest;
  class RestResponse;

  class IRouteGroup
  {
  public:
    virtual ~IRouteGroup() {}

    // False when the path is none of this group's; otherwise answers (errors may be thrown as
    // HttpError and are answered by the router).
    virtual bool Handle(RestResponse& response, const RestRequest& request) = 0;
  };
} // namespace KraleDevServer
