// The HTTP/1.1 side of the server (Boost.Beast, asynchronous): each thread serves many connections,
// so that slow, idle or hostile clients hold no thread; hands every request to the REST dispatcher.
#pragma once

#include "http/HttpSettings.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace KraleDevServer
{
  class ConnectionLimits;
  class IRestDispatcher;
  class WorkQueue;

  class HttpFrontend
  {
  public:
    HttpFrontend(IRestDispatcher& dispatcher, const HttpSettings& settings);
    ~HttpFrontend();

    // Binds the listening socket, with the system's largest backlog; port 0 picks a free one.
    // Returns the bound port. Throws std::runtime_error when the address or port cannot be bound.
    int Bind(const std::string& address, int port);

    // Serves connections on the settings' threads until Stop: `ioThreads` event loops read and
    // write, `threads` run the routes in the order the requests came.
    void Start();
    void Stop();

  private:
    struct Listener;

    void Accept();
    void TurnAway(boost::asio::ip::tcp::socket& socket, const std::string& client);

    IRestDispatcher& dispatcher_;
    HttpSettings settings_;
    std::vector<std::string> ownHosts_;
    std::shared_ptr<ConnectionLimits> limits_;
    std::unique_ptr<WorkQueue> work_;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts_; // one per I/O thread
    size_t next_ = 0;
    std::unique_ptr<Listener> listener_;
    std::vector<std::thread> threads_;
  };
} // namespace KraleDevServer
