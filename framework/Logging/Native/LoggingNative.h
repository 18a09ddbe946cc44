// The targets of the native build's logging: the host server (plug-in mode), streams and log
// files (stand-alone mode). The browser has none of them; its messages go to the console.
#pragma once

#include <iosfwd>
#include <string>

namespace Velkora
{
  namespace Logging
  {
    // `pluginContext` is the host's VelkoraPluginContext*. From then on, every message goes to
    // the host's log and stand-alone output stops for the rest of the process.
    void InitializePluginContext(void* pluginContext);

    // The caller keeps ownership of the streams and keeps them alive while they are in use.
    void SetErrorWarnInfoLoggingStreams(std::ostream& errorStream, std::ostream& warningStream,
                                        std::ostream& infoStream);

    // Appends to `path` (created if missing); ErrorCode_CannotWriteFile if it cannot be opened,
    // in which case output is lost until the next successful call or Reset().
    void SetTargetFile(const std::string& path);

    // Writes to "<executable>.log.<YYYYMMDD-HHMMSS>.<pid>" inside `path` and points the link
    // "<executable>.log" at it; ErrorCode_CannotWriteFile if `path` is not a directory, if
    // something other than a symbolic link stands at the link's path (it is left alone), or if
    // the file cannot be opened. File system errors while replacing the link are thrown as they
    // are.
    void SetTargetFolder(const std::string& path);
  } // namespace Logging
} // namespace Velkora
