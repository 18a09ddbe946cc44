// An instance that the server lends to the stored-instance callbacks of plug-ins.
#pragma once

#include <string>

namespace KraleDevServer
{
  struct HostInstance
  {
    const std::string& dicom; // the file's bytes, alive for the duration of the callbacks
    std::string remoteAet;    // of the DICOM peer that sent it; empty for a REST upload
  };
} // namespace KraleDevServer
