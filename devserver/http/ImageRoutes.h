// The rendered images of an instance: "/instances/{id}/preview", "image-uint16", "image-int16", and
// the same under "/instances/{id}/frames/{n}/".
#pragma once

#include "http/IRouteGroup.h"

#include <string>

namespace KraleDevServer
{
  class InstanceFiles;

  // An instance that cannot be rendered (no pixels, unknown compression, unsupported layout) is
  // answered 200 with a placeholder PNG and 'Content-Disposition: filename="unsupported.png"', the
  // sign that clients look for.
  class ImageRoutes : public IRouteGroup
  {
  public:
    explicit ImageRoutes(InstanceFiles& files) : files_(files) {}

    bool Handle(RestResponse& response, const RestRequest& request) override;

    static void AnswerUnsupported(RestResponse& response);

  private:
    InstanceFiles& files_;
  };
} // namespace KraleDevServer
