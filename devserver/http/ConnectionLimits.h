// How many connections the server holds at once, in all and from one client address, so that one
// client opening connections without end cannot take every descriptor from the others.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace KraleDevServer
{
  class ConnectionLimits : public std::enable_shared_from_this<ConnectionLimits>
  {
  public:
    ConnectionLimits(size_t maxTotal, size_t maxPerClient)
        : maxTotal_(maxTotal), maxPerClient_(maxPerClient)
    {
    }

    // A slot for a new connection from `address`, given back when the last copy of the result is
    // destroyed; null when a limit is reached. Safe from any thread.
    std::shared_ptr<void> Admit(const std::string& address);

    size_t GetCount() const;

  private:
    void Release(const std::string& address);

    size_t maxTotal_;
    size_t maxPerClient_;
    mutable std::mutex mutex_;
    size_t total_ = 0;
    std::map<std::string, size_t> perClient_;
  };
} // namespace KraleDevServer
