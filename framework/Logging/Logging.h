// The framework's single logging facility: to the host server (plug-in mode), to streams or a
// log file (stand-alone mode), or to the browser console (WebAssembly build).
#pragma once

#include "Core/Enumerations.h"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace Velkora
{
  namespace Logging
  {
    // A fixed underlying type, so that a value read from outside may be out of range and is then
    // rejected rather than undefined.
    enum LogLevel : int
    {
      LogLevel_ERROR = 0,
      LogLevel_WARNING = 1,
      LogLevel_INFO = 2,
      LogLevel_TRACE = 3
    };

    // Bit flags.
    enum LogCategory : int
    {
      LogCategory_GENERIC = (1 << 0),
      LogCategory_PLUGINS = (1 << 1),
      LogCategory_HTTP = (1 << 2),
      LogCategory_SQLITE = (1 << 3),
      LogCategory_DICOM = (1 << 4),
      LogCategory_JOBS = (1 << 5),
      LogCategory_LUA = (1 << 6)
    };

    // "ERROR", "WARNING", "INFO" or "TRACE"; ErrorCode_ParameterOutOfRange for another value.
    const char* EnumerationToString(LogLevel level);

    // Exact, case-sensitive match of the four texts above; ErrorCode_InternalError otherwise.
    LogLevel StringToLogLevel(const char* level);

    // Stand-alone programs call this first: output goes to the standard error stream. Keeps the
    // current streams if there are some already. A no-op in the browser.
    void Initialize();

    // Closes the log file; later messages only print a warning on the standard error output.
    void Finalize();

    // Back to the standard error stream, then reopens the last target file or folder (for
    // instance after the log files were rotated).
    void Reset();

    // Both masks to 0 or all bits: INFO on with `enabled`; INFO and TRACE off without.
    void EnableInfoLevel(bool enabled);

    // INFO and TRACE on with `enabled`; only TRACE off without.
    void EnableTraceLevel(bool enabled);

    bool IsInfoLevelEnabled();

    bool IsTraceLevelEnabled();

    // Only INFO and TRACE can be switched (ErrorCode_ParameterOutOfRange for the other levels):
    // enabling TRACE enables INFO too, disabling INFO disables TRACE too.
    void SetCategoryEnabled(LogLevel level, LogCategory category, bool enabled);

    // Always true for ERROR and WARNING.
    bool IsCategoryEnabled(LogLevel level, LogCategory category);

    // Whether a message of this level and category would be emitted at all in the current
    // mode: the macros below evaluate no operand of a message for which this is false.
    bool IsMessageEnabled(LogLevel level, LogCategory category);

    // Exact, case-sensitive match of "generic", "plugins", "http", "sqlite", "dicom", "jobs",
    // "lua"; false (and `target` untouched) for anything else.
    bool LookupCategory(LogCategory& target, const std::string& category);

    unsigned int GetCategoriesCount();

    // ErrorCode_ParameterOutOfRange for a value that is not one single known flag.
    const char* GetCategoryName(LogCategory category);

    // `index` is 0-based, the name of the category (1 << index); ErrorCode_ParameterOutOfRange
    // from GetCategoriesCount() on.
    const char* GetCategoryName(unsigned int index);

    // The native build's targets (the host server, streams, files) are set through
    // Logging/Native/LoggingNative.h: the browser has none of them.

    // Flushes the log file, if there is one.
    void Flush();

    // One log statement: created by the macros below, emits its message when destroyed.
    // Text streamed into a disabled logger goes to a stream without buffer and costs nothing.
    class InternalLogger
    {
    private:
      // Held from the prefix to the line feed in the native stand-alone mode, so lines never
      // interleave; the browser's single thread never takes it.
      std::unique_lock<std::mutex> lock_;
      LogLevel level_;
      LogCategory category_;
      // The text of one message for the host or the console, which take it in one piece.
      std::unique_ptr<std::stringstream> messageStream_;
      // Where the text goes; null when the message is dropped.
      std::ostream* stream_;
      std::unique_ptr<std::ostream> nullStream_;

      void SetupStandAlone(const char* file, int line);

      std::ostream& GetTarget();

    public:
      // `file` is the source file (its base name is printed), `line` is 1-based.
      InternalLogger(LogLevel level, LogCategory category, const char* file, int line);

      // Generic category.
      InternalLogger(LogLevel level, const char* file, int line);

      InternalLogger(const InternalLogger&) = delete;
      InternalLogger& operator=(const InternalLogger&) = delete;

      ~InternalLogger();

      template <typename T>
      std::ostream& operator<<(const T& message)
      {
        return GetTarget() << message;
      }

      // Manipulators such as std::endl are function templates that the template above cannot
      // deduce.
      std::ostream& operator<<(std::ostream& (*manipulator)(std::ostream&))
      {
        return manipulator(GetTarget());
      }
    };
  } // namespace Logging
} // namespace Velkora

// The check happens before the logger exists, so a disabled message evaluates none of its
// operands.
#define LOG(level)                                                                                 \
  if (!::Velkora::Logging::IsMessageEnabled(::Velkora::Logging::LogLevel_##level,                  \
                                            ::Velkora::Logging::LogCategory_GENERIC))              \
    ;                                                                                              \
  else                                                                                             \
    ::Velkora::Logging::InternalLogger(::Velkora::Logging::LogLevel_##level,                       \
                                       ::Velkora::Logging::LogCategory_GENERIC, __FILE__,          \
                                       __LINE__)

#define CLOG(level, category)                                                                      \
  if (!::Velkora::Logging::IsMessageEnabled(::Velkora::Logging::LogLevel_##level,                  \
                                            ::Velkora::Logging::LogCategory_##category))           \
    ;                                                                                              \
  else                                                                                             \
    ::Velkora::Logging::InternalLogger(::Velkora::Logging::LogLevel_##level,                       \
                                       ::Velkora::Logging::LogCategory_##category, __FILE__,       \
                                       __LINE__)
