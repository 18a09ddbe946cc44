// The HTTP/1.1 side of the server (Boost.Beast, asynchronous): each thread serves many connections,
// so that slow, idle or hostile clients hold no thread; hands every request to the REST dispatcher.
#include "http/HttpFrontend.h"

#include "common/ServerLog.h"
#include "http/HttpConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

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
      : dispatcher_(dispatcher), settings_(settings)
  {
    for (unsigned int i = 0; i < std::max(1u, settings_.threads); i++)
      contexts_.emplace_back(new asio::io_context(1));
    listener_.reset(new Listener(*contexts_[0]));
  }

  HttpFrontend::~HttpFrontend()
  {
    Stop();
    // The connections still waiting in the context go with it, before the settings they use.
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
    // Each thread runs an event loop of its own, and connections are dealt to them in turn: one
    // shared loop handed every step from thread to thread, which halved the throughput of large
    // answers. A route runs on its connection's thread, delaying only that thread's others.
    asio::io_context& target = *contexts_[next_++ % contexts_.size()];
    listener_->acceptor.async_accept(
        target,
        [this](boost::system::error_code error, asio::ip::tcp::socket socket)
        {
          if (error == asio::error::operation_aborted || !listener_->acceptor.is_open())
            return;
          if (!error)
            std::make_shared<HttpConnection>(std::move(socket), dispatcher_, settings_, ownHosts_)
                ->Start();
          else
          {
            // Out of file descriptors, most likely: wait a little instead of spinning.
            SERVER_LOG(Warning) << "Cannot accept a connection: " << error.message();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
          Accept();
        });
  }

  void HttpFrontend::Start()
  {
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
  }
} // namespace KraleDevServer
