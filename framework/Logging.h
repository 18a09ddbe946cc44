// The framework's single logging facility: to the host server (plug-in mode), to streams or a
// log file (stand-alone mode), or to the browser console (WebAssembly build).
#pragma once

#include "Enumerations.h"

#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>

#if !defined(__EMSCRIPTEN__)
#include <boost/thread/mutex.hpp>
#endif

namespace Velkora
{
  namespace Logging
  {
    enum LogLevel
    {
      LogLevel_ERROR = 0,
      LogLevel_WARNING = 1,
      LogLevel_INFO = 2,
      LogLevel_TRACE = 3
    };

    // Bit flags.
    enum LogCategory
    {
      LogCategory_GENERIC = (1 << 0),
      LogCategory_PLUGINS = (1 << 1),
      LogCategory_HTTP = (1 << 2),
      LogCategory_SQLITE = (1 << 3),
      LogCategory_DICOM = (1 << 4),
      LogCategory_JOBS = (1 << 5),
      LogCategory_LUA = (1 << 6)
    };

    const char* EnumerationToString(LogLevel level);

    LogLevel StringToLogLevel(const char* level);

    void Initialize();

    void Finalize();

    void Reset();

    // `pluginContext` is the host's VelkoraPluginContext*.
    void InitializePluginContext(void* pluginContext);

    void EnableInfoLevel(bool enabled);

    void EnableTraceLevel(bool enabled);

    bool IsInfoLevelEnabled();

    bool IsTraceLevelEnabled();

    void SetCategoryEnabled(LogLevel level, LogCategory category, bool enabled);

    bool IsCategoryEnabled(LogLevel level, LogCategory category);

    bool LookupCategory(LogCategory& target, const std::string& category);

    unsigned int GetCategoriesCount();

    const char* GetCategoryName(LogCategory category);

    const char* GetCategoryName(unsigned int index);

    void SetErrorWarnInfoLoggingStreams(std::ostream& errorStream, std::ostream& warningStream,
                                        std::ostream& infoStream);

    void SetTargetFile(const std::string& path);

    void SetTargetFolder(const std::string& path);

    void Flush();

    // One log statement: created by the macros below, emits its message when destroyed.
    // Text streamed into a disabled logger goes to a stream without buffer and costs nothing.
    class InternalLogger
    {
    private:
#if !defined(__EMSCRIPTEN__)
      boost::mutex::scoped_lock lock_;
#endif
      LogLevel level_;
      LogCategory category_;
      std::unique_ptr<std::stringstream> pluginStream_;
      std::ostream* stream_;

    public:
      InternalLogger(LogLevel level, LogCategory category, const char* file, int line);

      InternalLogger(LogLevel level, const char* file, int line);

      InternalLogger(const InternalLogger&) = delete;
      InternalLogger& operator=(const InternalLogger&) = delete;

      ~InternalLogger();

      template <typename T>
      std::ostream& operator<<(const T& message)
      {
        return (*stream_) << message;
      }
    };
  } // namespace Logging
} // namespace Velkora

// The category check happens before the logger exists, so a disabled message evaluates none of
// its operands.
#define LOG(level)                                                                                 \
  if (!::Velkora::Logging::IsCategoryEnabled(::Velkora::Logging::LogLevel_##level,                 \
                                             ::Velkora::Logging::LogCategory_GENERIC))             \
    ;                                                                                              \
  else                                                                                             \
    ::Velkora::Logging::InternalLogger(::Velkora::Logging::LogLevel_##level,                       \
                                       ::Velkora::Logging::LogCategory_GENERIC, __FILE__, __LINE__)

#define CLOG(level, category)                                                                      \
  if (!::Velkora::Logging::IsCategoryEnabled(::Velkora::Logging::LogLevel_##level,                 \
                                             ::Velkora::Logging::LogCategory_##category))          \
    ;                                                                                              \
  else                                                                                             \
    ::Velkora::Logging::InternalLogger(::Velkora::Logging::LogLevel_##level,                       \
                                       ::Velkora::Logging::LogCategory_##category, __FILE__,       \
                                       __LINE__)
