// A stopwatch that logs the time elapsed.
#include "Logging/ElapsedTimeLogger.h"

#include "Logging/Logging.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace Velkora
{
  namespace Toolbox
  {
    ElapsedTimeLogger::ElapsedTimeLogger(const std::string& message)
        : message_(message), start_(boost::posix_time::microsec_clock::universal_time()),
          logged_(false)
    {
    }

    ElapsedTimeLogger::~ElapsedTimeLogger()
    {
      if (!logged_)
      {
        try
        {
          StopAndLog();
        }
        catch (...)
        {
          // A destructor must not throw, and there is nowhere left to report a failed log write.
        }
      }
    }

    void ElapsedTimeLogger::Restart()
    {
      start_ = boost::posix_time::microsec_clock::universal_time();
    }

    void ElapsedTimeLogger::StopAndLog()
    {
      const boost::posix_time::time_duration elapsed =
          boost::posix_time::microsec_clock::universal_time() - start_;
      logged_ = true;
      LOG(WARNING) << "ELAPSED TIMER: " << message_ << " (" << elapsed.total_microseconds()
                   << " us)";
    }
  } // namespace Toolbox
} // namespace Velkora
