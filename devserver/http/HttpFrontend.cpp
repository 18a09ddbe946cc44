// The HTTP/1.1 side of the server (Boost.Beast, asynchronous): each thread serves many connections,
// so that slow, idle or hostile clients hold no thread; hands every request to the REST dispatcher.
#include "http/HttpFrontend.h"

#include "common/ServerLog.h"
#include "http/ConnectionLimits.h"
#include "http/HttpConnection.h"
#include "http/WorkQueue.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace KraleDevServer
{
  namespace asio = boost::asio;

  struct HttpFrontend::Listener
  {
    explicit Listener(asio::io_context& context) : acceptor(context) {}
    asio::ip::tcp::acceptor acceptor;
  };

  HttpFrontend::HttpFrontend(IRestDispatcher& dispatcher, const HttpSettings& settings)
      : dispatcher_(dispatcher), settings_(settings),
        limits_(std::make_shared<ConnectionLimits>(settings.maxConnections,
                                                   settings.maxConnectionsPerClient))
  {
    for (unsigned int i = 0; i < std::max(1u, settings_.ioThreads); i++)
      contexts_.emplace_back(new asio::io_context(1));
    listener_.reset(new Listener(*contexts_[0]));
  }

  HttpFrontend::~HttpFrontend()
  {
    Stop();
    // The connections still waiting in the queue or the contexts go with them, before the
    // settings they use.
    work_.reset();
    listener_.reset();
    contexts_.clear();
  }

  int HttpFrontend::Bind(const std::string& address, int port)
  {
    try
    {
      const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address),
                                             static_cast<unsigned short>(port));
      asio::ip::tcp::acceptor& acceptor = listener_->acceptor;
      acceptor.open(endpoint.protocol());
      acceptor.set_option(asio::socket_base::reuse_address(true));
      acceptor.bind(endpoint);
      // A burst of clients waits in the kernel's queue instead of being refused.
      acceptor.listen(asio::socket_base::max_listen_connections);
      ownHosts_ = settings_.allowedHosts;
      if (!endpoint.address().is_unspecified())
        ownHosts_.push_back(address);
      return acceptor.local_endpoint().port();
    }
    catch (const std::exception& error)
    {
      throw std::runtime_error("Cannot listen on " + address + ":" + std::to_string(port) + ": " +
                               error.what());
    }
  }

  void HttpFrontend::Accept()
  {
    // Each I/O thread runs an event loop of its own, and connections are dealt to them in turn:
    // one shared loop handed every step from thread to thread, which halved the throughput of
    // large answers. Routes run on the work queue's threads, in the order the requests came: run
    // on their connection's loop, they made the requests that shared the loop wait seconds under
    // 256 clients while others waited milliseconds.
    asio::io_context& target = *contexts_[next_++ % contexts_.size()];
    listener_->acceptor.async_accept(
        target,
        [this](boost::system::error_code error, asio::ip::tcp::socket socket)
        {
          if (error == asio::error::operation_aborted || !listener_->acceptor.is_open())
            return;
          if (!error)
          {
            boost::system::error_code ignored;
            const std::string client = socket.remote_endpoint(ignored).address().to_string();
            std::shared_ptr<void> slot = limits_->Admit(client);
            if (slot)
              std::make_shared<HttpConnection>(std::move(socket), dispatcher_, *work_, settings_,
                                               ownHosts_, std::move(slot))
                  ->Start();
            else
              TurnAway(socket, client);
          }
          else
          {
            // Out of file descriptors, most likely: wait a little instead of spinning.
            SERVER_LOG(Warning) << "Cannot accept a connection: " << error.message();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          Accept();
        });
  }

  void HttpFrontend::TurnAway(asio::ip::tcp::socket& socket, const std::string& client)
  {
    // A few bytes into the fresh socket's empty send buffer: never blocks.
    static const char BUSY[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n"
                               "Content-Length: 0\r\nConnection: close\r\n\r\n";
    static std::atomic<unsigned long> refused(0);
    if (refused++ % 1000 == 0)
      SERVER_LOG(Warning) << "Refused a connection from " << client << ": "
                          << settings_.maxConnections << " connections in all, or "
                          << settings_.maxConnectionsPerClient
                          << " from one client, are open (--max-connections, "
                             "--max-connections-per-client)";
    boost::system::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(BUSY, sizeof(BUSY) - 1), ignored);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  void HttpFrontend::Start()
  {
    if (!work_)
      work_.reset(new WorkQueue(settings_.threads, settings_.maxQueuedRequests));
    Accept();
    for (auto& context : contexts_)
    {
      asio::io_context* running = context.get();
      threads_.emplace_back(
          [running]()
          {
            auto work = asio::make_work_guard(*running);
            running->run();
          });
    }
  }

  void HttpFrontend::Stop()
  {
    if (threads_.empty())
      return;
    for (auto& context : contexts_)
      context->stop();
    for (std::thread& thread : threads_)
      thread.join();
    threads_.clear();
    // Routes still running finish; their answers go nowhere.
    work_.reset();
  }
} // namespace KraleDevServer
