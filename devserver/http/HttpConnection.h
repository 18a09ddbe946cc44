// One client connection of the HTTP front end: reads each request header within a time limit,
// checks it, reads its body (inflated, limited, into a file when large), runs the routes and
// writes the answer, then waits for the next request of a kept-alive connection.
#pragma once

#include "http/HttpSettings.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KraleDevServer
{
  class BodyInflater;
  class HttpError;
  class IRestDispatcher;
  class RequestBodyFile;
  class RestResponse;
  class WorkQueue;

  // Every step runs on the thread of the connection's event loop, one at a time, but the route,
  // which waits its turn in the work queue and runs on a route thread while the connection waits.
  class HttpConnection : public std::enable_shared_from_this<HttpConnection>
  {
  public:
    // `slot` is held for the connection's lifetime (see ConnectionLimits).
    HttpConnection(boost::asio::ip::tcp::socket&& socket, IRestDispatcher& dispatcher,
                   WorkQueue& work, const HttpSettings& settings,
                   const std::vector<std::string>& ownHosts, std::shared_ptr<void> slot);
    ~HttpConnection();

    void Start();

    // Bytes that the buffers of every connection hold (header and body buffers, a body in
    // memory): what idle connections cost, since a connection gives its body buffers back once
    // its request is answered.
    static size_t GetHeldBytes();

  private:
    typedef boost::beast::http::request_parser<boost::beast::http::buffer_body> Parser;

    void ReadHeader();
    void OnHeader(const boost::beast::error_code& error);
    void CheckHeader();
    void ReadBody();
    void OnBody(boost::beast::error_code error);
    void AppendBody(const char* data, size_t size);
    void AppendDecoded(const char* data, size_t size);
    void WriteToFile(const char* data, size_t size);
    void StartBodyTimer();
    void Serve();
    void RunRoute();
    typedef boost::beast::http::response<boost::beast::http::string_body> Answer;

    std::shared_ptr<Answer> BuildAnswer(RestResponse& response, bool isHead, bool close);
    // `cutShort`: the connection closes in the middle of the body (ImageFaults).
    void Write(const std::shared_ptr<Answer>& answer, bool close, bool cutShort);
    void Send(RestResponse& response, bool isHead, bool close);
    void SendHalf(const std::shared_ptr<Answer>& answer);
    void Refuse(const HttpError& error);
    void Linger(size_t drained);
    void ResetBody();
    void CountHeldBytes();

    boost::beast::tcp_stream stream_;
    IRestDispatcher& dispatcher_;
    WorkQueue& work_;
    const HttpSettings& settings_;
    std::vector<std::string> ownHosts_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::vector<char> chunk_;
    std::string body_;
    uint64_t bodySize_ = 0;
    int bodyFd_ = -1;
    std::shared_ptr<RequestBodyFile> bodyFile_;
    std::unique_ptr<BodyInflater> inflater_;
    // The body's own timer: the stream's would close the socket, and the client would never
    // learn why (408). A generation tells a stale expiry from the current one.
    boost::asio::steady_timer bodyTimer_;
    unsigned int bodyTimerGeneration_ = 0;
    bool bodyTimedOut_ = false;
    std::chrono::steady_clock::time_point bodyDeadline_;
    std::shared_ptr<void> slot_;
    size_t held_ = 0; // this connection's share of GetHeldBytes
  };
} // namespace KraleDevServer
