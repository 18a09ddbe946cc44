// The web-viewer plug-in's image route that the viewer reads its JPEG previews from:
// "/web-viewer/instances/jpeg{quality}-{instance}_{frame}".
#pragma once

#include "http/IRouteGroup.h"

#include <json/value.h>

#include <string>

namespace KraleDevServer
{
  class InstanceFiles;
  class PixelDataReader;

  // Answers {"Velkora": {"PixelData": Base64 JPEG, "Compression": "Jpeg", "Stretched": b,
  // "IsSigned": b, "StretchLow": n, "StretchHigh": n, "Width": n, "Height": n}}.
  // 8-bit unsigned grayscale and 8-bit colour frames are sent as they are (not stretched). Other
  // grayscale frames are stretched: their real minimum becomes 0 and their real maximum 255, and
  // StretchLow / StretchHigh give those two stored values.
  class WebViewerRoutes : public IRouteGroup
  {
  public:
    explicit WebViewerRoutes(InstanceFiles& files) : files_(files) {}

    bool Handle(RestResponse& response, const RestRequest& request) override;

    // Splits "jpeg{quality}-{instance}_{frame}". False when the text does not have that form.
    static bool ParseName(int& quality, std::string& instance, unsigned int& frame,
                          const std::string& name);

    // The "Velkora" object for one frame. Throws HttpError 415 for a frame it cannot encode.
    static Json::Value Encode(const PixelDataReader& reader, unsigned int frame, int quality);

  private:
    InstanceFiles& files_;
  };
} // namespace KraleDevServer
