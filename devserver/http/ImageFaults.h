// Test option of the development server: answers a chosen share of the image requests (the rendered
// images of an instance and the web viewer's JPEG frames) with a 500, or cuts the answer off in the
// middle of its body, so that the viewer's handling of failed downloads can be exercised.
#pragma once

#include <cstdint>
#include <string>

namespace KraleDevServer
{
  class ImageFaults
  {
  public:
    enum Fate
    {
      Fate_Serve,
      Fate_Error,   // HTTP 500, without running the route
      Fate_CutShort // the header announces the whole body, the connection closes after half of it
    };

    // `percent` of the image requests fail (0: none, 100: all of them).
    explicit ImageFaults(unsigned int percent = 0, uint64_t seed = 0);

    bool IsEnabled() const { return percent_ > 0; }

    // The fate of a GET on `uri`. It depends on the seed and the URI only, not on the order in
    // which requests arrive, so that a run with parallel downloads fails the same requests each
    // time (and a repeated request meets the same fate).
    Fate Decide(const std::string& uri) const;

    // "/instances/{id}/preview", "image-uint16", "image-int16" (also under ".../frames/{n}/") and
    // "/web-viewer/instances/jpeg...", with or without a query.
    static bool IsImageUri(const std::string& uri);

  private:
    unsigned int percent_;
    uint64_t seed_;
  };
} // namespace KraleDevServer
