// The "loglevel" argument of the viewer page: which log levels the viewer writes.
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace LogLevelArgument
  {
    // `value` in any letter case: "warning" (INFO and TRACE off), "info" (INFO on, TRACE off)
    // or "trace" (both on). Anything else writes 'Unknown log level "<value>". Will use TRACE
    // as default!' to the standard error stream, not through the logger (which may well be
    // quiet at that point), and turns both on. ERROR and WARNING are always written.
    void Apply(const std::string& value);
  } // namespace LogLevelArgument
} // namespace VelkoraKrale
