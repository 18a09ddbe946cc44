// A stopwatch that logs the time elapsed.
#pragma once

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace Velkora
{
  namespace Toolbox
  {
    // A stopwatch that writes "ELAPSED TIMER: <message> (<n> us)" at WARNING level, either on
    // StopAndLog() or, if that was never called, when it goes out of scope.
    class ElapsedTimeLogger
    {
    private:
      std::string message_;
      boost::posix_time::ptime start_;
      bool logged_;

    public:
      explicit ElapsedTimeLogger(const std::string& message);

      ElapsedTimeLogger(const ElapsedTimeLogger&) = delete;
      ElapsedTimeLogger& operator=(const ElapsedTimeLogger&) = delete;

      ~ElapsedTimeLogger();

      void Restart();

      void StopAndLog();
    };
  } // namespace Toolbox
} // namespace Velkora
