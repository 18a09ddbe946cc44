// The logging's native back end: to the host server's log in plug-in mode, else to streams or
// log files.
#include "Logging/Logging.h"

#include "Core/VelkoraException.h"
#include "Logging/LoggingBackEnd.h"
#include "Logging/Native/LoggingNative.h"
#include "VelkoraPluginInterface.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <ostream>
#include <unistd.h>

namespace Velkora
{
  namespace Logging
  {
    namespace
    {
      const char* const FINALIZED_TEXT =
          "ERROR: Trying to log a message after the finalization of the logging engine";

      const char* const PLACEHOLDER_PREFIX = "E???? ??:??:??.?????? ] ";

      // Where stand-alone messages go; the streams are borrowed, the file is owned.
      struct LoggingStreamsContext
      {
        std::string targetFile_;
        std::string targetFolder_;
        std::ostream* error_;
        std::ostream* warning_;
        std::ostream* info_;
        std::unique_ptr<std::ofstream> file_;

        LoggingStreamsContext() : error_(&std::cerr), warning_(&std::cerr), info_(&std::cerr) {}

        void ReplaceFile(std::unique_ptr<std::ofstream> file)
        {
          file_ = std::move(file);
          error_ = file_.get();
          warning_ = file_.get();
          info_ = file_.get();
        }
      };

      struct StandAloneState
      {
        std::mutex loggingStreamsMutex_;
        std::unique_ptr<LoggingStreamsContext> loggingStreamsContext_;
        std::string logTargetFile_;
        std::string logTargetFolder_;
      };

      // Never destroyed: objects torn down at exit may still log, whatever the order in which the
      // translation units are finalised. Built in static storage rather than on the heap, so that
      // a plug-in unloaded by its server leaves no memory behind.
      StandAloneState& GetState()
      {
        alignas(StandAloneState) static unsigned char storage[sizeof(StandAloneState)];
        static StandAloneState* state = new (storage) StandAloneState;
        return *state;
      }

      std::atomic<VelkoraPluginContext*> pluginContext_(nullptr);

      // Set while this thread holds the mutex for a message: an operand that logs by itself must
      // not wait forever for the lock its own statement holds.
      thread_local bool insideMessage_ = false;

      char GetLevelLetter(LogLevel level)
      {
        switch (level)
        {
        case LogLevel_ERROR:
          return 'E';
        case LogLevel_WARNING:
          return 'W';
        case LogLevel_INFO:
          return 'I';
        case LogLevel_TRACE:
          return 'T';
        default:
          return '?';
        }
      }

      const char* GetBaseName(const char* file)
      {
        const char* result = file;
        for (const char* p = file; *p != '\0'; p++)
        {
          if (*p == '/' || *p == '\\')
          {
            result = p + 1;
          }
        }
        return result;
      }

      // The seconds and the microseconds come from one reading of the clock.
      void GetLocalTime(struct tm& target, int& microseconds)
      {
        const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
        const time_t seconds = static_cast<time_t>(now / 1000000);
        microseconds = static_cast<int>(now % 1000000);
        memset(&target, 0, sizeof(target));
        localtime_r(&seconds, &target);
      }

      void FormatPrefix(std::string& target, LogLevel level, LogCategory category, const char* file,
                        int line)
      {
        target.clear();

        struct tm now;
        int microseconds;
        GetLocalTime(now, microseconds);

        char date[64];
        snprintf(date, sizeof(date), "%c%02d%02d %02d:%02d:%02d.%06d ", GetLevelLetter(level),
                 now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec, microseconds);

        target = date;
        target += GetBaseName(file);
        target += ":" + std::to_string(line) + "] ";

        if ((level == LogLevel_INFO || level == LogLevel_TRACE) && category != LogCategory_GENERIC)
        {
          const char* name = LookupCategoryName(category);
          if (name != nullptr)
          {
            target += std::string("(") + name + ") ";
          }
        }
      }

      std::string GetExecutableName()
      {
        char buffer[4096 + 1];
        memset(buffer, 0, sizeof(buffer));
        const ssize_t size = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (size <= 0)
        {
          throw VelkoraException(ErrorCode_PathToExecutable);
        }
        return boost::filesystem::path(buffer).stem().string();
      }

      std::string FormatLogFileTimestamp()
      {
        struct tm now;
        int microseconds;
        GetLocalTime(now, microseconds);

        char buffer[64];
        snprintf(buffer, sizeof(buffer), "%04d%02d%02d-%02d%02d%02d.%d", now.tm_year + 1900,
                 now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                 static_cast<int>(getpid()));
        return buffer;
      }

      std::ostream* GetLevelStream(const LoggingStreamsContext& context, LogLevel level)
      {
        switch (level)
        {
        case LogLevel_ERROR:
          return context.error_;
        case LogLevel_WARNING:
          return context.warning_;
        default:
          // TRACE shares the info stream.
          return context.info_;
        }
      }

      // Opens `path` for appending and points every stream of `context` at it. The streams follow
      // the new file even when it failed to open, so that none is left on the closed one: output
      // is then lost until the next successful call or Reset().
      void OpenLogFile(LoggingStreamsContext& context, const std::string& path)
      {
        context.ReplaceFile(std::unique_ptr<std::ofstream>(new std::ofstream(path, std::ios::app)));
        if (!context.file_->is_open())
        {
          // Not logged: the caller holds the logging lock.
          throw VelkoraException(ErrorCode_CannotWriteFile, "Cannot open the log file: " + path,
                                 false);
        }
      }

      // Points `link` at `target`. Only a symbolic link (a dangling one included) is replaced:
      // anything else at that path, a log file of that name say, belongs to someone else.
      void ReplaceLogLink(const boost::filesystem::path& link,
                          const boost::filesystem::path& target)
      {
        namespace fs = boost::filesystem;
        boost::system::error_code error;
        const fs::file_status status = fs::symlink_status(link, error);
        if (fs::is_symlink(status))
        {
          fs::remove(link);
        }
        else if (fs::exists(status))
        {
          throw VelkoraException(ErrorCode_CannotWriteFile,
                                 "Not replacing what is not a symbolic link: " + link.string(),
                                 false);
        }
        fs::create_symlink(target, link);
      }

      int32_t GetLogService(LogLevel level)
      {
        switch (level)
        {
        case LogLevel_ERROR:
          return VelkoraPluginService_LogError;
        case LogLevel_WARNING:
          return VelkoraPluginService_LogWarning;
        default:
          return VelkoraPluginService_LogInfo;
        }
      }
    } // namespace

    bool IsMessageEnabled(LogLevel level, LogCategory category)
    {
      // The host has no TRACE service.
      if (level == LogLevel_TRACE && pluginContext_.load(std::memory_order_acquire) != nullptr)
      {
        return false;
      }
      return IsCategoryEnabled(level, category);
    }

    void Initialize()
    {
      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);
      if (state.loggingStreamsContext_ == nullptr)
      {
        state.loggingStreamsContext_.reset(new LoggingStreamsContext);
      }
    }

    void Finalize()
    {
      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);
      state.loggingStreamsContext_.reset();
    }

    void Reset()
    {
      StandAloneState& state = GetState();
      std::string file, folder;

      {
        std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);
        state.loggingStreamsContext_.reset(new LoggingStreamsContext);
        file = state.logTargetFile_;
        folder = state.logTargetFolder_;
      }

      if (!file.empty())
      {
        SetTargetFile(file);
      }
      else if (!folder.empty())
      {
        SetTargetFolder(folder);
      }
    }

    void InitializePluginContext(void* pluginContext)
    {
      {
        StandAloneState& state = GetState();
        std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);
        state.loggingStreamsContext_.reset();
        pluginContext_.store(reinterpret_cast<VelkoraPluginContext*>(pluginContext),
                             std::memory_order_release);
      }

      EnableInfoLevel(true);
    }

    void SetErrorWarnInfoLoggingStreams(std::ostream& errorStream, std::ostream& warningStream,
                                        std::ostream& infoStream)
    {
      std::unique_ptr<LoggingStreamsContext> context(new LoggingStreamsContext);
      context->error_ = &errorStream;
      context->warning_ = &warningStream;
      context->info_ = &infoStream;

      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);
      state.loggingStreamsContext_ = std::move(context);
    }

    void SetTargetFile(const std::string& path)
    {
      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);

      LoggingStreamsContext* context = state.loggingStreamsContext_.get();
      if (context == nullptr)
      {
        return;
      }

      OpenLogFile(*context, path);

      context->targetFile_ = path;
      context->targetFolder_.clear();

      // Reset() reopens the latest choice, not a file or folder given up since.
      state.logTargetFile_ = path;
      state.logTargetFolder_.clear();
    }

    void SetTargetFolder(const std::string& path)
    {
      namespace fs = boost::filesystem;

      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);

      LoggingStreamsContext* context = state.loggingStreamsContext_.get();
      if (context == nullptr)
      {
        return;
      }

      const std::string executable = GetExecutableName();
      const fs::path directory(path);
      const fs::path logFile = directory / (executable + ".log." + FormatLogFileTimestamp());
      const fs::path link = directory / (executable + ".log");

      boost::system::error_code error;
      if (!fs::is_directory(directory, error))
      {
        throw VelkoraException(ErrorCode_CannotWriteFile,
                               "The log folder is not a directory: " + path, false);
      }

      ReplaceLogLink(link, logFile.filename());

      // Appending rather than truncating: a second opening within the same second (Reset() after
      // a rotation, say) lands on the same name and must not wipe what was written.
      OpenLogFile(*context, logFile.string());

      context->targetFile_.clear();
      context->targetFolder_ = path;

      state.logTargetFolder_ = path;
      state.logTargetFile_.clear();
    }

    void Flush()
    {
      StandAloneState& state = GetState();
      std::lock_guard<std::mutex> lock(state.loggingStreamsMutex_);

      LoggingStreamsContext* context = state.loggingStreamsContext_.get();
      if (context != nullptr && context->file_ != nullptr)
      {
        context->file_->flush();
      }
    }

    InternalLogger::InternalLogger(LogLevel level, LogCategory category, const char* file, int line)
        : level_(level), category_(category), stream_(nullptr)
    {
      if (pluginContext_.load(std::memory_order_acquire) != nullptr)
      {
        if (level != LogLevel_TRACE && IsCategoryEnabled(level, category))
        {
          messageStream_.reset(new std::stringstream);
          stream_ = messageStream_.get();
        }
      }
      else if (IsCategoryEnabled(level, category))
      {
        SetupStandAlone(file, line);
      }
    }

    void InternalLogger::SetupStandAlone(const char* file, int line)
    {
      std::string prefix;
      FormatPrefix(prefix, level_, category_, file, line);

      StandAloneState& state = GetState();

      // A message started while this thread already writes one: the lock is ours already.
      if (!insideMessage_)
      {
        lock_ = std::unique_lock<std::mutex>(state.loggingStreamsMutex_);
        insideMessage_ = true;
      }

      const LoggingStreamsContext* context = state.loggingStreamsContext_.get();
      if (context == nullptr)
      {
        std::cerr << FINALIZED_TEXT << std::endl;
      }
      else
      {
        stream_ = GetLevelStream(*context, level_);

        try
        {
          (*stream_) << prefix;
        }
        catch (...)
        {
          try
          {
            stream_ = context->error_;
            (*stream_) << PLACEHOLDER_PREFIX;
          }
          catch (...)
          {
            stream_ = nullptr;
          }
        }
      }

      if (context == nullptr || stream_ == nullptr)
      {
        stream_ = nullptr;
        if (lock_.owns_lock())
        {
          insideMessage_ = false;
          lock_.unlock();
        }
      }
    }

    InternalLogger::~InternalLogger()
    {
      try
      {
        if (messageStream_ != nullptr)
        {
          VelkoraPluginContext* context = pluginContext_.load(std::memory_order_acquire);
          if (context != nullptr)
          {
            const std::string text = messageStream_->str();
            // Nothing useful can be done if the host refuses a log entry.
            context->invokeService(context, GetLogService(level_), text.c_str());
          }
        }
        else if (stream_ != nullptr)
        {
          (*stream_) << '\n';
          stream_->flush();
        }
      }
      catch (...)
      {
        // A failed log message must never take its caller down.
      }

      if (lock_.owns_lock())
      {
        insideMessage_ = false;
        lock_.unlock();
      }
    }
  } // namespace Logging
} // namespace Velkora
