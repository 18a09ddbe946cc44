// One client connection of the HTTP front end: reads each request header within a time limit,
// checks it, reads its body (inflated, limited, into a file when large), runs the routes and
// writes the answer, then waits for the next request of a kept-alive connection.
#pragma once

#include "http/HttpSettings.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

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

  // Every step runs on the thread of the connection's event loop, one at a time, the route
  // included.
  class HttpConnection : public std::enable_shared_from_this<HttpConnection>
  {
  public:
    HttpConnection(boost::asio::ip::tcp::socket&& socket, IRestDispatcher& dispatcher,
                   const HttpSettings& settings, const std::vector<std::string>& ownHosts);
    ~HttpConnection();

    void Start();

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
    void Serve();
    typedef boost::beast::http::response<boost::beast::http::string_body> Answer;

    // `cutShort`: the connection closes in the middle of the body (ImageFaults).
    void Send(RestResponse& response, bool isHead, bool close, bool cutShort = false);
    void SendHalf(const std::shared_ptr<Answer>& answer);
    void Refuse(const HttpError& error);
    void Linger(size_t drained);
    void ResetBody();

    boost::beast::tcp_stream stream_;
    IRestDispatcher& dispatcher_;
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
  };
} // namespace KraleDevServer
