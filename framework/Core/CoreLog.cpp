// The writer of the core's log entries, installed by the logging.
#include "Core/CoreLog.h"

#include <atomic>

namespace Velkora
{
  namespace CoreLog
  {
    namespace
    {
      // Constant-initialised, so a writer installed during static initialisation is never lost.
      std::atomic<Writer> writer_{nullptr};
    } // namespace

    void InstallWriter(Writer writer)
    {
      writer_.store(writer);
    }

    void Write(Level level, const char* file, int line, const std::string& message)
    {
      const Writer writer = writer_.load();
      if (writer != nullptr)
      {
        writer(level, file, line, message);
      }
    }
  } // namespace CoreLog
} // namespace Velkora
