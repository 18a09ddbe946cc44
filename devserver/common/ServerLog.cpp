// The development server's own log: one line per entry on the standard error stream, safe from any
// thread.
#include "common/ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

namespace KraleDevServer
{
  namespace
  {
    ServerLog::Listener listener_;
    bool quiet_ = false;

    char LevelLetter(LogLevel level)
    {
      switch (level)
      {
      case LogLevel_Error:
        return 'E';
      case LogLevel_Warning:
        return 'W';
      default:
        return 'I';
      }
    }

    std::string FormatNow()
    {
      const auto now = std::chrono::system_clock::now();
      const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
      const long micros = static_cast<long>(
          std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
          1000000);
      std::tm local;
      localtime_r(&seconds, &local);
      char text[64];
      std::snprintf(text, sizeof(text), "%02d%02d %02d:%02d:%02d.%06ld", local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, micros);
      return text;
    }
  } // namespace

  std::mutex& ServerLog::GetMutex()
  {
    static std::mutex mutex;
    return mutex;
  }

  void ServerLog::Write(LogLevel level, const std::string& source, const std::string& text)
  {
    std::lock_guard<std::mutex> lock(GetMutex());
    if (!quiet_)
    {
      std::cerr << LevelLetter(level) << FormatNow() << " " << source << "] " << text << std::endl;
    }
    if (listener_)
    {
      listener_(level, source, text);
    }
  }

  void ServerLog::SetListener(const Listener& listener)
  {
    std::lock_guard<std::mutex> lock(GetMutex());
    listener_ = listener;
  }

  void ServerLog::SetQuiet(bool quiet)
  {
    std::lock_guard<std::mutex> lock(GetMutex());
    quiet_ = quiet;
  }
} // namespace KraleDevServer
