// Gives the bytes of an indexed instance's file to the plug-in services.
#pragma once

#include <string>

namespace KraleDevServer
{
  class IDicomSource
  {
  public:
    virtual ~IDicomSource() {}

    // False for an unknown instance. Throws when the file cannot be read.
    virtual bool ReadInstanceFile(std::string& bytes, const std::string& instanceId) = 0;
  };
} // namespace KraleDevServer
