// The web explorer: its own pages under "/app/", and jQuery / jQuery Mobile under "/app/libs/".
#pragma once

#include "http/IRouteGroup.h"

#include <string>

namespace KraleDevServer
{
  class ExplorerRoutes : public IRouteGroup
  {
  public:
    // `librariesFolder` is a node_modules folder holding the npm packages "jquery-for-mobile" and
    // "jquery-mobile"; empty when none was found (the explorer then says so).
    explicit ExplorerRoutes(const std::string& librariesFolder);

    bool Handle(RestResponse& response, const RestRequest& request) override;

    // Whether a folder holds the two packages the explorer loads.
    static bool HasLibraries(const std::string& folder);

    static const char* GetMimeType(const std::string& fileName);

  private:
    void AnswerLibrary(RestResponse& response, const RestRequest& request);

    std::string librariesFolder_;
  };
} // namespace KraleDevServer
