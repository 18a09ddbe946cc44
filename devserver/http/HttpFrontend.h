// The HTTP/1.1 side of the server (cpp-httplib): thread pool, keep-alive, gzip; hands every request
// to the REST dispatcher.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib
{
  class Server;
}

namespace KraleDevServer
{
  class IRestDispatcher;

  class HttpFrontend
  {
  public:
    // `threads` requests are served at once; more wait for a free thread.
    HttpFrontend(IRestDispatcher& dispatcher, unsigned int threads, bool logRequests);
    ~HttpFrontend();

    // Binds the listening socket; port 0 picks a free one. Returns the bound port. Throws
    // std::runtime_error when the address or port cannot be bound.
    int Bind(const std::string& address, int port);

    // Accepts connections on a thread of its own until Stop.
    void Start();
    void Stop();

  private:
    IRestDispatcher& dispatcher_;
    bool logRequests_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
  };
} // namespace KraleDevServer
