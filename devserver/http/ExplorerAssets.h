// The explorer's own files (devserver/http/explorer/), compiled into the server.
#pragma once

#include <string>

namespace KraleDevServer
{
  class ExplorerAssets
  {
  public:
    // `name` is a file name of devserver/http/explorer/ ("explorer.html"). False for any other
    // name.
    static bool Lookup(std::string& content, const std::string& name);
  };
} // namespace KraleDevServer
