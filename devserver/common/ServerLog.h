// The development server's own log: one line per entry on the standard error stream, safe from any
// thread.
#pragma once

#include <functional>
#include <mutex>
#include <sstream>
#include <string>

namespace KraleDevServer
{
  enum LogLevel
  {
    LogLevel_Error = 0,
    LogLevel_Warning = 1,
    LogLevel_Info = 2
  };

  class ServerLog
  {
  public:
    // Receives every entry as written (level letter, time, source, text), for tests that check the
    // log.
    typedef std::function<void(LogLevel level, const std::string& source, const std::string& text)>
        Listener;

    // Writes one entry. `source` names who speaks: "server", "http" or a plug-in's name.
    static void Write(LogLevel level, const std::string& source, const std::string& text);

    // Replaces the listener (an empty one removes it). Entries still go to the standard error
    // stream.
    static void SetListener(const Listener& listener);

    // Silences the standard error stream (tests that expect errors keep their output readable).
    static void SetQuiet(bool quiet);

  private:
    static std::mutex& GetMutex();
  };

  // Builds one entry with the stream operator and writes it when the statement ends.
  class LogEntry
  {
  public:
    LogEntry(LogLevel level, const char* source) : level_(level), source_(source) {}
    ~LogEntry() { ServerLog::Write(level_, source_, stream_.str()); }

    template <typename T>
    LogEntry& operator<<(const T& value)
    {
      stream_ << value;
      return *this;
    }

  private:
    LogLevel level_;
    const char* source_;
    std::ostringstream stream_;
  };
} // namespace KraleDevServer

#define SERVER_LOG(level) ::KraleDevServer::LogEntry(::KraleDevServer::LogLevel_##level, "server")
