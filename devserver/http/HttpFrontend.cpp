// The HTTP/1.1 side of the server (Boost.Beast, asynchronous): a pool of threads serves every
// connection, so that slow, idle or hostile clients hold no thread; hands every request to the
// REST dispatcher.
#include "http/HttpFrontend.h"

#include "ServerLog.h"
#include "http/HttpConnection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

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
      : dispatcher_(dispatcher), settings_(settings), context_(new asio::io_context),
        listener_(new Listener(*context_))
  {
  }

  HttpFrontend::~HttpFrontend()
  {
    Stop();
    // The connections still waiting in the context go with it, before the settings they use.
    listener_.reset();
    context_.reset();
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
    // Each connection gets a strand of its own: its steps never run at the same time, on
    // whichever thread is free.
    listener_->acceptor.async_accept(
        asio::make_strand(*context_),
        [this](boost::system::error_code error, asio::ip::tcp::socket socket)
        {
          if (error == asio::error::operation_aborted || !listener_->acceptor.is_open())
            return;
          if (!error)
            std::make_shared<HttpConnection>(std::move(socket), dispatcher_, settings_, ownHosts_)
                ->Start();
          else
            SERVER_LOG(Warning) << "Cannot accept a connection: " << error.message();
          Accept();
        });
  }

  void HttpFrontend::Start()
  {
    Accept();
    for (unsigned int i = 0; i < std::max(1u, settings_.threads); i++)
      threads_.emplace_back([this]() { context_->run(); });
  }

  void HttpFrontend::Stop()
  {
    if (threads_.empty())
      return;
    asio::post(*context_,
               [this]()
               {
                 boost::system::error_code ignored;
                 listener_->acceptor.close(ignored);
               });
    context_->stop();
    for (std::thread& thread : threads_)
      thread.join();
    threads_.clear();
  }
} // namespace KraleDevServer
