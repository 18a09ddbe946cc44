// The "loglevel" argument of the viewer page.
#include "ApplicationModel/LogLevelArgument.h"

#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <iostream>

namespace VelkoraKrale
{
  namespace LogLevelArgument
  {
    void Apply(const std::string& value)
    {
      std::string level;
      Velkora::Toolbox::ToLowerCase(level, value);

      if (level == "warning")
      {
        Velkora::Logging::EnableInfoLevel(false);
      }
      else if (level == "info")
      {
        Velkora::Logging::EnableInfoLevel(true);
        Velkora::Logging::EnableTraceLevel(false);
      }
      else if (level == "trace")
      {
        Velkora::Logging::EnableTraceLevel(true);
      }
      else
      {
        std::cerr << "Unknown log level \"" << level << "\". Will use TRACE as default!"
                  << std::endl;
        Velkora::Logging::EnableTraceLevel(true);
      }
    }
  } // namespace LogLevelArgument
} // namespace VelkoraKrale
