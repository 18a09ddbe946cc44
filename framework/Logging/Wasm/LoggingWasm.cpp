// The logging's browser back end: every message goes to the browser console.
#include "Logging/Logging.h"

#include <emscripten/console.h>

#include <string>

namespace Velkora
{
  namespace Logging
  {
    bool IsMessageEnabled(LogLevel level, LogCategory category)
    {
      return IsCategoryEnabled(level, category);
    }

    // The browser keeps its own console: nothing to open, redirect or close.
    void Initialize() {}

    void Finalize() {}

    void Reset() {}

    void Flush() {}

    InternalLogger::InternalLogger(LogLevel level, LogCategory category, const char* file, int line)
        : level_(level), category_(category), stream_(nullptr)
    {
      if (IsCategoryEnabled(level, category))
      {
        messageStream_.reset(new std::stringstream);
        stream_ = messageStream_.get();
      }
    }

    InternalLogger::~InternalLogger()
    {
      if (messageStream_ == nullptr)
      {
        return;
      }

      try
      {
        const std::string text = messageStream_->str();
        switch (level_)
        {
        case LogLevel_ERROR:
          emscripten_console_error(text.c_str());
          break;
        case LogLevel_WARNING:
          emscripten_console_warn(text.c_str());
          break;
        case LogLevel_INFO:
        case LogLevel_TRACE:
          // The masks may have changed while the message was written.
          if (IsCategoryEnabled(level_, category_))
          {
            emscripten_console_log(text.c_str());
          }
          break;
        default:
          break;
        }
      }
      catch (...)
      {
        // A failed log message must never take its caller down.
      }
    }
  } // namespace Logging
} // namespace Velkora
