// Logging, the part shared by its back ends: levels, categories and the masks that enable them.
// The back ends write the messages: LoggingNative.cpp (host server, streams, files) and
// LoggingWasm.cpp (browser console).
#include "Logging/Logging.h"

#include "Core/CoreLog.h"
#include "Core/VelkoraException.h"
#include "Logging/LoggingBackEnd.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace Velkora
{
  namespace Logging
  {
    namespace
    {
      const uint32_t ALL_CATEGORIES = 0xffffffffu;

      struct CategoryName
      {
        LogCategory category;
        const char* name;
      };

      // Index i holds the category 1 << i.
      const CategoryName CATEGORIES[] = {
          {LogCategory_GENERIC, "generic"}, {LogCategory_PLUGINS, "plugins"},
          {LogCategory_HTTP, "http"},       {LogCategory_SQLITE, "sqlite"},
          {LogCategory_DICOM, "dicom"},     {LogCategory_JOBS, "jobs"},
          {LogCategory_LUA, "lua"}};

      const unsigned int CATEGORIES_COUNT = sizeof(CATEGORIES) / sizeof(CATEGORIES[0]);

      // Read by every message without lock; atomics make that race-free at the cost of a plain
      // load.
      std::atomic<uint32_t> infoCategoriesMask_(0);
      std::atomic<uint32_t> traceCategoriesMask_(0);

      // An output stream without buffer: insertions stop at its failed state, before any
      // formatting.
      class NullStream : public std::ostream
      {
      public:
        NullStream() : std::ostream(nullptr) {}
      };

      // The entries of the core (the exception, the enumerations, the checks), which cannot
      // call the logging that is built on it.
      void WriteCoreEntry(CoreLog::Level level, const char* file, int line,
                          const std::string& message)
      {
        const LogLevel logLevel = (level == CoreLog::Level_Error     ? LogLevel_ERROR
                                   : level == CoreLog::Level_Warning ? LogLevel_WARNING
                                                                     : LogLevel_INFO);
        if (IsMessageEnabled(logLevel, LogCategory_GENERIC))
        {
          InternalLogger(logLevel, LogCategory_GENERIC, file, line) << message;
        }
      }

      // Before main(), so that the core logs from the first exception on.
      const bool coreWriterInstalled_ = (CoreLog::InstallWriter(&WriteCoreEntry), true);
    } // namespace

    const char* LookupCategoryName(LogCategory category)
    {
      for (const CategoryName& item : CATEGORIES)
      {
        if (item.category == category)
        {
          return item.name;
        }
      }
      return nullptr;
    }

    const char* EnumerationToString(LogLevel level)
    {
      switch (level)
      {
      case LogLevel_ERROR:
        return "ERROR";
      case LogLevel_WARNING:
        return "WARNING";
      case LogLevel_INFO:
        return "INFO";
      case LogLevel_TRACE:
        return "TRACE";
      default:
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
    }

    LogLevel StringToLogLevel(const char* level)
    {
      static const LogLevel LEVELS[] = {LogLevel_ERROR, LogLevel_WARNING, LogLevel_INFO,
                                        LogLevel_TRACE};
      if (level != nullptr)
      {
        for (LogLevel candidate : LEVELS)
        {
          if (strcmp(level, EnumerationToString(candidate)) == 0)
          {
            return candidate;
          }
        }
      }
      throw VelkoraException(ErrorCode_InternalError);
    }

    void EnableInfoLevel(bool enabled)
    {
      if (enabled)
      {
        infoCategoriesMask_ = ALL_CATEGORIES;
      }
      else
      {
        infoCategoriesMask_ = 0;
        traceCategoriesMask_ = 0;
      }
    }

    void EnableTraceLevel(bool enabled)
    {
      if (enabled)
      {
        infoCategoriesMask_ = ALL_CATEGORIES;
        traceCategoriesMask_ = ALL_CATEGORIES;
      }
      else
      {
        traceCategoriesMask_ = 0;
      }
    }

    bool IsInfoLevelEnabled()
    {
      return infoCategoriesMask_.load(std::memory_order_relaxed) != 0;
    }

    bool IsTraceLevelEnabled()
    {
      return traceCategoriesMask_.load(std::memory_order_relaxed) != 0;
    }

    void SetCategoryEnabled(LogLevel level, LogCategory category, bool enabled)
    {
      const uint32_t bit = static_cast<uint32_t>(category);

      if (level == LogLevel_INFO)
      {
        if (enabled)
        {
          infoCategoriesMask_ |= bit;
        }
        else
        {
          // TRACE without INFO would make no sense.
          infoCategoriesMask_ &= ~bit;
          traceCategoriesMask_ &= ~bit;
        }
      }
      else if (level == LogLevel_TRACE)
      {
        if (enabled)
        {
          traceCategoriesMask_ |= bit;
          infoCategoriesMask_ |= bit;
        }
        else
        {
          traceCategoriesMask_ &= ~bit;
        }
      }
      else
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange,
                               "Can only modify the parameters of the INFO and TRACE levels",
                               false);
      }
    }

    bool IsCategoryEnabled(LogLevel level, LogCategory category)
    {
      const uint32_t bit = static_cast<uint32_t>(category);
      switch (level)
      {
      case LogLevel_ERROR:
      case LogLevel_WARNING:
        return true;
      case LogLevel_INFO:
        return (infoCategoriesMask_.load(std::memory_order_relaxed) & bit) != 0;
      case LogLevel_TRACE:
        return (traceCategoriesMask_.load(std::memory_order_relaxed) & bit) != 0;
      default:
        return false;
      }
    }

    bool LookupCategory(LogCategory& target, const std::string& category)
    {
      for (const CategoryName& item : CATEGORIES)
      {
        if (category == item.name)
        {
          target = item.category;
          return true;
        }
      }
      return false;
    }

    unsigned int GetCategoriesCount()
    {
      return CATEGORIES_COUNT;
    }

    const char* GetCategoryName(LogCategory category)
    {
      const char* name = LookupCategoryName(category);
      if (name == nullptr)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return name;
    }

    const char* GetCategoryName(unsigned int index)
    {
      if (index >= CATEGORIES_COUNT)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return CATEGORIES[index].name;
    }

    // Disabled loggers get a stream of their own: a shared one would have its state written by
    // every thread, and a thread-local one would keep the library from being unloaded.
    std::ostream& InternalLogger::GetTarget()
    {
      if (stream_ != nullptr)
      {
        return *stream_;
      }
      if (nullStream_ == nullptr)
      {
        nullStream_.reset(new NullStream);
      }
      return *nullStream_;
    }

    InternalLogger::InternalLogger(LogLevel level, const char* file, int line)
        : InternalLogger(level, LogCategory_GENERIC, file, line)
    {
    }
  } // namespace Logging
} // namespace Velkora
