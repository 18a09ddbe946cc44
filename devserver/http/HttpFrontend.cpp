// The HTTP/1.1 side of the server (cpp-httplib): thread pool, keep-alive, gzip; hands every request
// to the REST dispatcher.
#include "http/HttpFrontend.h"

#include "ServerLog.h"
#include "http/HttpError.h"
#include "http/IRestDispatcher.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <stdexcept>

namespace KraleDevServer
{
  namespace
  {
    // cpp-httplib compresses text, JSON and scripts itself; raw pixel data and PAM images are
    // compressed here, as they compress well and are the biggest answers.
    bool NeedsOwnCompression(const std::string& contentType)
    {
      return contentType == "application/octet-stream" ||
             contentType == "image/x-portable-arbitrarymap" || contentType == "application/dicom";
    }

    bool AcceptsGzip(const httplib::Request& request)
    {
      const std::string encodings = request.get_header_value("Accept-Encoding");
      return encodings.find("gzip") != std::string::npos;
    }

    bool Gzip(std::string& target, const std::string& source)
    {
      z_stream stream = {};
      if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
      target.resize(deflateBound(&stream, source.size()));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
      stream.avail_in = static_cast<uInt>(source.size());
      stream.next_out = reinterpret_cast<Bytef*>(&target[0]);
      stream.avail_out = static_cast<uInt>(target.size());
      const int status = deflate(&stream, Z_FINISH);
      target.resize(stream.total_out);
      deflateEnd(&stream);
      return status == Z_STREAM_END;
    }

    void WriteError(httplib::Response& target, int status, int code, const std::string& details,
                    const httplib::Request& source)
    {
      RestRequest request;
      try
      {
        request = RestRequest(source.method, source.target.empty() ? "/" : source.target);
      }
      catch (const HttpError&)
      {
        request = RestRequest(source.method, "/");
      }
      RestResponse response;
      response.AnswerError(HttpError(status, code, details), request);
      target.status = status;
      target.set_content(response.GetBody(), response.GetContentType().c_str());
    }
  } // namespace

  HttpFrontend::HttpFrontend(IRestDispatcher& dispatcher, unsigned int threads, bool logRequests)
      : dispatcher_(dispatcher), logRequests_(logRequests), server_(new httplib::Server)
  {
    server_->new_task_queue = [threads]() { return new httplib::ThreadPool(threads); };
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(10);
    // Small answers on a kept-alive connection would otherwise wait for the client's delayed
    // acknowledgement (Nagle's algorithm), some 40 ms each.
    server_->set_tcp_nodelay(true);
    server_->set_payload_max_length(size_t(1) << 30);
    server_->set_read_timeout(60);
    server_->set_write_timeout(60);

    const auto serve =
        [this](const httplib::Request& source, const std::string& body, httplib::Response& target)
    {
      const auto start = std::chrono::steady_clock::now();
      RestResponse response;
      // HEAD is a GET whose body cpp-httplib drops.
      const std::string method = (source.method == "HEAD") ? "GET" : source.method;
      try
      {
        RestRequest request(method, source.target);
        for (const auto& header : source.headers)
          request.SetHeader(header.first, header.second);
        request.SetBody(body);
        dispatcher_.Dispatch(response, request, true);
      }
      catch (const HttpError& error)
      {
        RestRequest fallback(method, "/");
        response.AnswerError(error, fallback);
      }

      target.status = response.GetStatus();
      for (const auto& header : response.GetHeaders())
        target.set_header(header.first.c_str(), header.second);
      target.set_header("Server", "KraleDevServer");

      std::string compressed;
      if (NeedsOwnCompression(response.GetContentType()) && AcceptsGzip(source) &&
          response.GetBody().size() > 1024 && Gzip(compressed, response.GetBody()))
      {
        target.set_header("Content-Encoding", "gzip");
        target.set_header("Vary", "Accept-Encoding");
        target.set_content(compressed, response.GetContentType().c_str());
      }
      else if (!response.GetContentType().empty())
      {
        target.set_content(response.GetBody(), response.GetContentType().c_str());
      }

      if (logRequests_)
      {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        LogEntry(LogLevel_Info, "http")
            << source.method << " " << source.target << " -> " << response.GetStatus() << " ("
            << response.GetBody().size() << " bytes, " << elapsed / 1000.0 << " ms)";
      }
    };

    const httplib::Server::Handler withoutBody =
        [serve](const httplib::Request& source, httplib::Response& target)
    { serve(source, source.body, target); };

    // Bodies are read raw, whatever their Content-Type: the library would otherwise parse a body
    // labelled as a form (what "curl --data-binary" sends) and refuse it beyond 8 kB.
    const httplib::Server::HandlerWithContentReader withBody =
        [serve](const httplib::Request& source, httplib::Response& target,
                const httplib::ContentReader& reader)
    {
      std::string body;
      reader(
          [&body](const char* data, size_t length)
          {
            body.append(data, length);
            return true;
          });
      serve(source, body, target);
    };

    server_->Get(".*", withoutBody);
    server_->Options(".*", withoutBody);
    server_->Post(".*", withBody);
    server_->Put(".*", withBody);
    server_->Delete(".*", withBody);
    server_->Patch(".*", withBody);

    // Failures detected by cpp-httplib itself (a body too large, a malformed request line...)
    // get the same JSON error body as the routes' own.
    server_->set_error_handler(
        [](const httplib::Request& source, httplib::Response& target)
        {
          if (target.body.empty())
            WriteError(target, target.status, target.status == 404 ? 17 : 8,
                       HttpError::DescribeStatus(target.status), source);
        });
    server_->set_exception_handler(
        [](const httplib::Request& source, httplib::Response& target, std::exception_ptr)
        { WriteError(target, 500, -1, "Unexpected failure", source); });
  }

  HttpFrontend::~HttpFrontend()
  {
    Stop();
  }

  int HttpFrontend::Bind(const std::string& address, int port)
  {
    const int bound = (port == 0) ? server_->bind_to_any_port(address.c_str())
                                  : (server_->bind_to_port(address.c_str(), port) ? port : -1);
    if (bound < 0)
      throw std::runtime_error("Cannot listen on " + address + ":" + std::to_string(port));
    return bound;
  }

  void HttpFrontend::Start()
  {
    listenEnded_ = false;
    thread_ = std::thread(
        [this]()
        {
          server_->listen_after_bind();
          listenEnded_ = true;
        });
    // cpp-httplib ignores a stop() that comes before its accept loop runs: wait for the loop, so
    // that a Stop right after Start is never lost (the thread would never end).
    while (!server_->is_running() && !listenEnded_)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void HttpFrontend::Stop()
  {
    if (thread_.joinable())
    {
      server_->stop();
      thread_.join();
    }
  }
} // namespace KraleDevServer
