// How the bottom of the framework writes a log entry: through the writer that the logging module
// installs, since the logging is built on the core (it raises the core's exception) and the core
// cannot call it.
#pragma once

#include <string>

namespace Velkora
{
  namespace CoreLog
  {
    enum Level
    {
      Level_Error,
      Level_Warning,
      Level_Info
    };

    // `file` and `line` are those of the statement that logs (__FILE__, __LINE__).
    using Writer = void (*)(Level level, const char* file, int line, const std::string& message);

    // Called once by the logging when a program links it; until then, and in a program without
    // it, the core's messages are dropped.
    void InstallWriter(Writer writer);

    void Write(Level level, const char* file, int line, const std::string& message);
  } // namespace CoreLog
} // namespace Velkora
