// The rendered images of an instance: "/instances/{id}/preview", "image-uint16", "image-int16", and
// the same under "/instances/{id}/frames/{n}/".
#pragma once

#include "http/IRouteGroup.h"

#include <string>

class DcmDataset;

namespace KraleDevServer
{
  class InstanceFiles;
  struct RenderedImage;

  // An instance that cannot be rendered (no pixels, unknown compression, unsupported layout) is
  // answered 200 with a placeholder PNG and 'Content-Disposition: filename="unsupported.png"', the
  // sign that clients look for.
  class ImageRoutes : public IRouteGroup
  {
  public:
    explicit ImageRoutes(InstanceFiles& files) : files_(files) {}

    bool Handle(RestResponse& response, const RestRequest& request) override;

    static void AnswerUnsupported(RestResponse& response);

    // Renders frame `frame` (0-based) of `dataset` as the route named `kind` ("preview",
    // "image-uint16" or "image-int16") does. False for another kind. Throws HttpError 404 for a
    // frame the instance does not have, 415 for an instance that cannot be rendered.
    static bool RenderFrame(RenderedImage& target, DcmDataset& dataset, const std::string& kind,
                            unsigned int frame);

  private:
    InstanceFiles& files_;
  };
} // namespace KraleDevServer
