// One client connection of the HTTP front end: reads each request header within a time limit,
// checks it, reads its body (inflated, limited, into a file when large), runs the routes and
// writes the answer, then waits for the next request of a kept-alive connection.
#include "http/HttpConnection.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "http/BodyInflater.h"
#include "http/ByteRanges.h"
#include "http/HttpRequestGuard.h"
#include "http/IRestDispatcher.h"
#include "http/RequestBodyFile.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "http/WorkQueue.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace KraleDevServer
{
  namespace beast = boost::beast;
  namespace http = boost::beast::http;

  namespace
  {
    typedef http::response<http::string_body> Answer;

    // The 431 message in OnHeader states this limit as text, so the two must change together.
    const size_t HEADER_LIMIT = 64 * 1024;
    // The size of chunk_, which receives the body pieces in ReadBody and the discarded bytes in
    // Linger.
    const size_t READ_CHUNK = 64 * 1024;
    const size_t LINGER_LIMIT = 4 * 1024 * 1024;

    bool StartsWith(const std::string& text, const char* prefix)
    {
      // A text shorter than the prefix compares as different, so it needs no length check.
      return text.compare(0, std::strlen(prefix), prefix) == 0;
    }

    bool IsText(const std::string& contentType)
    {
      return StartsWith(contentType, "text/") || StartsWith(contentType, "application/javascript");
    }

    // Text, JSON and scripts compress well, and so do raw pixel data and PAM images, the biggest
    // answers, and the viewer's module (952 KB, 460 KB gzipped); PNG and JPEG gain little.
    bool IsCompressible(const std::string& contentType)
    {
      return IsText(contentType) || StartsWith(contentType, "application/json") ||
             contentType == "application/wasm" || StartsWith(contentType, "image/svg+xml") ||
             StartsWith(contentType, "application/xml") ||
             contentType == "application/octet-stream" ||
             contentType == "image/x-portable-arbitrarymap" || contentType == "application/dicom";
    }

    // The web files (pages, scripts, the module) are revalidated by their ETag: a reload costs a
    // 304 instead of the module's megabytes, and a new build is never served from a stale cache.
    bool IsCachedFile(const std::string& contentType)
    {
      return IsText(contentType) || contentType == "application/wasm";
    }

    std::string WithCharset(const std::string& contentType)
    {
      // A type that already names a charset stays as it is: "text/css" gains "; charset=utf-8",
      // while the "text/html; charset=utf-8" of the explorer is not given a second one.
      if (IsText(contentType) && contentType.find("charset") == std::string::npos)
        return contentType + "; charset=utf-8";
      return contentType;
    }

    // Weak: the same tag stands for the body whether it is sent compressed or not. The standard
    // library's hash reads 8 bytes at a time, so a module of megabytes costs little on each GET.
    std::string ComputeEtag(const std::string& body)
    {
      // With 64-bit sizes the longest tag takes 38 bytes with its end mark: 3 for the opening, two
      // numbers of 16 hex digits, a hyphen and a quote. A body of 4096 bytes gives a tag that
      // begins with W/"1000-.
      char text[48];
      std::snprintf(text, sizeof(text), "W/\"%zx-%zx\"", body.size(),
                    std::hash<std::string>()(body));
      return text;
    }

    bool Gzip(std::string& target, const std::string& source)
    {
      z_stream stream = {};
      // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer, as
      // "Content-Encoding: gzip" requires, instead of its own format.
      if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
      // deflateBound gives the worst-case size for this stream's settings, so one deflate call
      // with Z_FINISH has room for the whole result. The string is cut to the bytes really written
      // afterwards, before deflateEnd.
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

    std::string GetField(const http::request_header<>& header, http::field field)
    {
      // An absent field and an empty one both come back as an empty string, so callers test only
      // for empty.
      const auto found = header.find(field);
      return found == header.end() ? std::string() : std::string(found->value());
    }

    // The body of a 200 answer to a GET, as the request's Range, ETag and encoding ask.
    void ShapeBody(Answer& target, std::string body, std::string contentType,
                   const http::request_header<>& request)
    {
      if (IsCachedFile(contentType))
      {
        // The tag is computed from the whole body before a range or compression changes it, so all
        // forms of one file share it.
        const std::string etag = ComputeEtag(body);
        target.set(http::field::etag, etag);
        // Send has already copied the route's headers, so this replaces a Cache-Control that the
        // route set. "no-cache" lets the browser keep the file but makes it ask again before each
        // use.
        target.set(http::field::cache_control, "no-cache");
        if (GetField(request, http::field::if_none_match) == etag)
        {
          // A 304 carries no body, so the function returns with the target's body still empty.
          // This comes before the range test: a matching tag wins over a Range header.
          target.result(http::status::not_modified);
          return;
        }
      }

      ByteRanges::Ranges ranges;
      const std::string range = GetField(request, http::field::range);
      // When Parse returns false, the request goes on as if it had no Range and can still be
      // compressed. A ranged answer is not compressed, so its offsets count the bytes of the plain
      // body.
      if (!range.empty() && ByteRanges::Parse(ranges, range, body.size()))
      {
        target.result(http::status::partial_content);
        // The total size must be read here, before the next statement replaces the body with the
        // extracted part.
        if (ranges.size() == 1)
          target.set(http::field::content_range, ByteRanges::DescribeRange(ranges[0], body.size()));
        body = ByteRanges::Extract(contentType, ranges, body);
      }
      else if (IsCompressible(contentType) && body.size() > 1024 &&
               GetField(request, http::field::accept_encoding).find("gzip") != std::string::npos)
      {
        std::string compressed;
        // If compression fails, the original body is still intact and goes out without the
        // encoding headers. Bodies of up to 1024 bytes do not get this far.
        if (Gzip(compressed, body))
        {
          target.set(http::field::content_encoding, "gzip");
          target.set(http::field::vary, "Accept-Encoding");
          body.swap(compressed);
        }
      }
      target.set(http::field::content_type, WithCharset(contentType));
      target.body() = std::move(body);
    }

    std::atomic<size_t> heldBytes(0);

    bool IsClosedByPeer(const beast::error_code& error)
    {
      // In these cases nobody is left to read an answer, so the callers stop without sending one.
      // A timeout is a different error and is handled separately.
      return error == http::error::end_of_stream || error == http::error::partial_message ||
             error == boost::asio::error::eof || error == boost::asio::error::connection_reset ||
             error == boost::asio::error::operation_aborted;
    }
  } // namespace

  HttpConnection::HttpConnection(boost::asio::ip::tcp::socket&& socket, IRestDispatcher& dispatcher,
                                 WorkQueue& work, const HttpSettings& settings,
                                 const std::vector<std::string>& ownHosts,
                                 std::shared_ptr<void> slot)
      : stream_(std::move(socket)), dispatcher_(dispatcher), work_(work), settings_(settings),
        ownHosts_(ownHosts), bodyTimer_(stream_.get_executor()), slot_(std::move(slot))
  {
    // The address the client reached the server at is one of its own names.
    beast::error_code error;
    const auto local = stream_.socket().local_endpoint(error);
    if (!error)
      ownHosts_.push_back(local.address().to_string());
    stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true), error);
  }

  HttpConnection::~HttpConnection()
  {
    ResetBody();
    heldBytes -= held_;
  }

  size_t HttpConnection::GetHeldBytes()
  {
    return heldBytes.load();
  }

  void HttpConnection::CountHeldBytes()
  {
    const size_t now = buffer_.capacity() + chunk_.capacity() + body_.capacity();
    heldBytes += now;
    heldBytes -= held_;
    held_ = now;
  }

  // Must be called on an object already owned by a shared_ptr, as shared_from_this requires it; so
  // not from the constructor.
  void HttpConnection::Start()
  {
    // On the thread of the connection's own event loop, not the one that accepted it.
    boost::asio::dispatch(stream_.get_executor(),
                          [self = shared_from_this()]() { self->ReadHeader(); });
  }

  void HttpConnection::ResetBody()
  {
    if (bodyFd_ >= 0)
      ::close(bodyFd_);
    bodyFd_ = -1;
    bodyFile_.reset();
    // Given back, not kept for a next request that may never come: an idle connection holds
    // only its socket.
    std::string().swap(body_);
    std::vector<char>().swap(chunk_);
    bodySize_ = 0;
    inflater_.reset();
  }

  void HttpConnection::ReadHeader()
  {
    ResetBody();
    if (buffer_.size() == 0)
      buffer_.shrink_to_fit();
    CountHeldBytes();
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    parser_->body_limit(settings_.maxBodySize);
    stream_.expires_after(std::chrono::seconds(settings_.headerTimeout));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code error, size_t)
                            { self->OnHeader(error); });
  }

  void HttpConnection::OnHeader(const beast::error_code& error)
  {
    if (error == beast::error::timeout && buffer_.size() == 0)
      return; // an idle kept-alive connection: closed without a word
    if (IsClosedByPeer(error))
      return;
    try
    {
      if (error == beast::error::timeout)
        throw HttpError(408, 8,
                        "The request header did not arrive within " +
                            std::to_string(settings_.headerTimeout) + " s");
      if (error == http::error::header_limit)
        throw HttpError(431, 8, "The request header is larger than 64 kB");
      // A Content-Length above the limit is found here, before any of the body is read. A body
      // without a declared length is measured as it arrives, in OnBody and AppendDecoded.
      if (error == http::error::body_limit)
        throw HttpError(413, 8,
                        "The request body is larger than the limit of " +
                            std::to_string(settings_.maxBodySize) + " bytes");
      if (error)
        throw HttpError(400, 8, "Malformed request: " + error.message());
      CheckHeader();
    }
    catch (const HttpError& refusal)
    {
      Refuse(refusal);
      return;
    }

    // A request without a body, such as a usual GET, is complete once its header is parsed.
    if (parser_->is_done())
    {
      Serve();
      return;
    }
    // The client is waiting for permission to send its body. CheckHeader has run by now, so a
    // refused request gets its error without the upload.
    if (beast::iequals(GetField(parser_->get(), http::field::expect), "100-continue"))
    {
      // Static, because the write goes on after this function returns. The array has 26 bytes, and
      // the one subtracted below is the closing NUL, which must not be sent.
      static const char CONTINUE[] = "HTTP/1.1 100 Continue\r\n\r\n";
      stream_.expires_after(std::chrono::seconds(settings_.writeTimeout));
      boost::asio::async_write(stream_, boost::asio::buffer(CONTINUE, sizeof(CONTINUE) - 1),
                               [self = shared_from_this()](beast::error_code error, size_t)
                               {
                                 if (!error)
                                   self->ReadBody();
                               });
      return;
    }
    ReadBody();
  }

  void HttpConnection::CheckHeader()
  {
    const http::request_header<>& header = parser_->get();
    HttpRequestGuard::CheckTarget(std::string(header.target()));
    size_t count = 0, longest = 0;
    for (const auto& field : header)
    {
      count++;
      longest = std::max(longest, field.value().size());
    }
    HttpRequestGuard::CheckFields(count, longest);
    // Repeated fields make one list: "chunked" sent twice is refused too.
    std::string transferEncoding;
    const auto fields = header.equal_range(http::field::transfer_encoding);
    for (auto field = fields.first; field != fields.second; ++field)
      transferEncoding += (transferEncoding.empty() ? "" : ",") + std::string(field->value());
    HttpRequestGuard::CheckTransferEncoding(transferEncoding);
    const std::string host = GetField(header, http::field::host);
    HttpRequestGuard::CheckHost(host, ownHosts_);
    HttpRequestGuard::CheckOrigin(std::string(header.method_string()),
                                  GetField(header, http::field::origin), host);

    const std::string encoding = GetField(header, http::field::content_encoding);
    if (!encoding.empty() && !beast::iequals(encoding, "identity"))
      inflater_.reset(new BodyInflater(encoding));
  }

  void HttpConnection::ReadBody()
  {
    if (chunk_.empty())
    {
      chunk_.resize(READ_CHUNK);
      bodyDeadline_ =
          std::chrono::steady_clock::now() + std::chrono::seconds(settings_.bodyTotalTimeout);
      CountHeldBytes();
    }
    parser_->get().body().data = chunk_.data();
    parser_->get().body().size = chunk_.size();
    stream_.expires_never();
    StartBodyTimer();
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code error, size_t)
                          { self->OnBody(error); });
  }

  void HttpConnection::StartBodyTimer()
  {
    // Whichever comes first: no progress for bodyTimeout, or the whole body's bodyTotalTimeout.
    const auto progress =
        std::chrono::steady_clock::now() + std::chrono::seconds(settings_.bodyTimeout);
    bodyTimer_.expires_at(std::min(progress, bodyDeadline_));
    const unsigned int generation = ++bodyTimerGeneration_;
    bodyTimer_.async_wait(
        [self = shared_from_this(), generation](const beast::error_code& error)
        {
          if (error || generation != self->bodyTimerGeneration_)
            return;
          self->bodyTimedOut_ = true;
          beast::error_code ignored;
          self->stream_.socket().cancel(ignored);
        });
  }

  void HttpConnection::OnBody(beast::error_code error)
  {
    bodyTimerGeneration_++;
    bodyTimer_.cancel();
    if (error == http::error::need_buffer)
      error = {};
    if (bodyTimedOut_)
    {
      const bool whole = std::chrono::steady_clock::now() >= bodyDeadline_;
      Refuse(HttpError(408, 8,
                       whole ? "The request body did not arrive within " +
                                   std::to_string(settings_.bodyTotalTimeout) + " s"
                             : "The request body stopped arriving for " +
                                   std::to_string(settings_.bodyTimeout) + " s"));
      return;
    }
    if (IsClosedByPeer(error))
    {
      // Nothing of a body cut short reaches a route: a partial file is never stored.
      SERVER_LOG(Warning) << "The client closed the connection before the body of "
                          << parser_->get().method_string() << " " << parser_->get().target()
                          << " was complete (" << bodySize_ << " bytes): request dropped";
      return;
    }
    try
    {
      if (error == http::error::body_limit)
        throw HttpError(413, 8,
                        "The request body is larger than the limit of " +
                            std::to_string(settings_.maxBodySize) + " bytes");
      if (error)
        throw HttpError(400, 8, "Malformed request body: " + error.message());
      AppendBody(chunk_.data(), chunk_.size() - parser_->get().body().size);
      if (parser_->is_done() && inflater_)
        inflater_->Finish();
    }
    catch (const HttpError& refusal)
    {
      Refuse(refusal);
      return;
    }
    if (parser_->is_done())
      Serve();
    else
      ReadBody();
  }

  // Both ways end in AppendDecoded, so the size limit and the move to a file work on decoded bytes
  // whether or not the body was compressed.
  void HttpConnection::AppendBody(const char* data, size_t size)
  {
    if (inflater_)
      inflater_->Feed(data, size,
                      [this](const char* part, size_t length) { AppendDecoded(part, length); });
    else
      AppendDecoded(data, size);
  }

  void HttpConnection::AppendDecoded(const char* data, size_t size)
  {
    bodySize_ += size;
    if (inflater_ && bodySize_ > settings_.maxInflatedSize)
    {
      SERVER_LOG(Warning) << "Refused a compressed request body that inflates beyond "
                          << settings_.maxInflatedSize << " bytes";
      throw HttpError(413, 8,
                      "The compressed request body inflates beyond the limit of " +
                          std::to_string(settings_.maxInflatedSize) + " bytes (--max-inflated)");
    }
    if (bodySize_ > settings_.maxBodySize)
    {
      SERVER_LOG(Warning) << "Refused a request body of more than " << settings_.maxBodySize
                          << " bytes once decompressed";
      throw HttpError(413, 8,
                      "The request body is larger than the limit of " +
                          std::to_string(settings_.maxBodySize) + " bytes");
    }
    if (bodyFd_ < 0 && settings_.createBodyFile &&
        body_.size() + size > HttpSettings::BODY_IN_MEMORY)
    {
      bodyFile_ = std::make_shared<RequestBodyFile>(settings_.createBodyFile());
      bodyFd_ = ::open(bodyFile_->GetPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (bodyFd_ < 0)
        throw HttpError(500, 14,
                        "Cannot write the request body: " + std::string(std::strerror(errno)));
      WriteToFile(body_.data(), body_.size());
      body_.clear();
    }
    if (bodyFd_ < 0)
      body_.append(data, size);
    else
      WriteToFile(data, size);
  }

  void HttpConnection::WriteToFile(const char* data, size_t size)
  {
    // write may take only part of the data: if 40000 of 65536 bytes are written, the next round
    // starts at 40000 with 25536 left. An interrupted call is repeated, and a call that writes
    // nothing counts as a failure.
    for (size_t written = 0; written < size;)
    {
      const ssize_t count = ::write(bodyFd_, data + written, size - written);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        throw HttpError(500, 14,
                        "Cannot write the request body: " + std::string(std::strerror(errno)));
      written += static_cast<size_t>(count);
    }
  }

  void HttpConnection::Serve()
  {
    // The body is whole: what it held in the read buffer is not needed any more.
    std::vector<char>().swap(chunk_);
    CountHeldBytes();
    if (work_.TrySubmit([self = shared_from_this()]() { self->RunRoute(); }))
      return;
    SERVER_LOG(Warning) << "Answered 503: " << settings_.maxQueuedRequests
                        << " requests already wait for a route thread";
    RestResponse busy;
    busy.AnswerError(
        HttpError(503, -1,
                  "The server is busy: " + std::to_string(settings_.maxQueuedRequests) +
                      " requests wait already; try again in a second"),
        RestRequest("GET", "/"));
    busy.AddHeader("Retry-After", "1");
    ResetBody();
    Send(busy, parser_->get().method() == http::verb::head, !parser_->get().keep_alive());
  }

  void HttpConnection::RunRoute()
  {
    // On a route thread: the connection does nothing else meanwhile.
    const http::request_header<>& header = parser_->get();
    const std::string method(header.method_string());
    const bool isHead = (method == "HEAD");
    const bool close = !parser_->get().keep_alive();
    const auto start = std::chrono::steady_clock::now();
    RestResponse response;
    const ImageFaults::Fate fate = (method == "GET" || isHead)
                                       ? settings_.imageFaults.Decide(std::string(header.target()))
                                       : ImageFaults::Fate_Serve;
    std::shared_ptr<Answer> answer;
    try
    {
      try
      {
        if (fate == ImageFaults::Fate_Error)
          throw HttpError(500, 1, "This image request fails on purpose (--fail-images)");
        if (bodyFd_ >= 0 && ::close(bodyFd_) != 0)
          throw HttpError(500, 14,
                          "Cannot write the request body: " + std::string(std::strerror(errno)));
        bodyFd_ = -1;
        // HEAD is a GET whose body is not sent.
        RestRequest request(isHead ? "GET" : method, std::string(header.target()));
        for (const auto& field : header)
          request.SetHeader(std::string(field.name_string()), std::string(field.value()));
        if (bodyFile_)
          request.SetBodyFile(bodyFile_);
        else
          request.SetBody(body_);
        dispatcher_.Dispatch(response, request, true);
      }
      catch (const HttpError& error)
      {
        response = RestResponse();
        response.AnswerError(error, RestRequest(isHead ? "GET" : method, "/"));
      }
      ResetBody();

      if (settings_.logRequests)
      {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        LogEntry(LogLevel_Info, "http")
            << method << " " << header.target() << " -> " << response.GetStatus() << " ("
            << response.GetBody().size() << " bytes, " << elapsed / 1000.0 << " ms)"
            << (fate == ImageFaults::Fate_CutShort ? ", cut short on purpose" : "");
      }
      // Compressing the answer is part of the route's work, not of the event loop's.
      answer = BuildAnswer(response, isHead, close);
    }
    catch (...)
    {
      // Out of memory, most likely: the connection is given up rather than the server.
      beast::error_code ignored;
      stream_.socket().close(ignored);
      return;
    }
    // Started here: nothing else touches the connection until the write completes on its event
    // loop, and the first bytes leave at once instead of waiting for the loop's thread, which a
    // busy machine may not schedule for milliseconds.
    Write(answer, close, fate == ImageFaults::Fate_CutShort);
  }

  // The request may not have been parsed, so a plain GET of "/" stands in for it when the error
  // answer is built.
  void HttpConnection::Refuse(const HttpError& error)
  {
    RestResponse response;
    response.AnswerError(error, RestRequest("GET", "/"));
    // The rest of the request was not read: the connection cannot carry another one.
    Send(response, false, true);
  }

  void HttpConnection::Send(RestResponse& response, bool isHead, bool close)
  {
    Write(BuildAnswer(response, isHead, close), close, false);
  }

  std::shared_ptr<HttpConnection::Answer> HttpConnection::BuildAnswer(RestResponse& response,
                                                                      bool isHead, bool close)
  {
    auto answer = std::make_shared<Answer>();
    answer->version(parser_ && parser_->get().version() == 10 ? 10 : 11);
    answer->result(static_cast<unsigned int>(response.GetStatus()));
    for (const auto& header : response.GetHeaders())
      answer->set(header.first, header.second);
    answer->set(http::field::server, "KraleDevServer");
    answer->set("X-Content-Type-Options", "nosniff");
    try
    {
      if (response.GetStatus() == 200 && parser_ &&
          (parser_->get().method() == http::verb::get ||
           parser_->get().method() == http::verb::head))
        ShapeBody(*answer, response.ReleaseBody(), response.GetContentType(), parser_->get());
      else if (!response.GetContentType().empty())
      {
        answer->set(http::field::content_type, WithCharset(response.GetContentType()));
        answer->body() = response.ReleaseBody();
      }
    }
    catch (const HttpError& error)
    {
      RestResponse refusal;
      refusal.AnswerError(error, RestRequest("GET", "/"));
      answer->result(static_cast<unsigned int>(refusal.GetStatus()));
      answer->set(http::field::content_type, refusal.GetContentType());
      answer->body() = refusal.GetBody();
    }

    answer->keep_alive(!close);
    const size_t length = answer->body().size();
    if (isHead)
    {
      answer->body().clear();
      answer->content_length(length);
    }
    else
      answer->prepare_payload();
    return answer;
  }

  void HttpConnection::Write(const std::shared_ptr<Answer>& answer, bool close, bool cutShort)
  {
    stream_.expires_after(std::chrono::seconds(settings_.writeTimeout));
    if (cutShort && !answer->body().empty())
    {
      SendHalf(answer);
      return;
    }
    http::async_write(stream_, *answer,
                      [self = shared_from_this(), answer, close](beast::error_code error, size_t)
                      {
                        if (error)
                          return;
                        if (close)
                          self->Linger(0);
                        else
                          self->ReadHeader();
                      });
  }

  void HttpConnection::SendHalf(const std::shared_ptr<Answer>& answer)
  {
    // The header announces the whole body; the connection closes after the first half of it, as
    // when a server dies or a network drops in the middle of an answer.
    auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*answer);
    // The serializer refers to the answer instead of owning it, so the handler must hold both
    // until the header is out.
    http::async_write_header(
        stream_, *serializer,
        [self = shared_from_this(), answer, serializer](beast::error_code error, size_t)
        {
          if (error)
            return;
          const std::string& body = answer->body();
          // A body of 1001 bytes is announced with its full length, but 500 are sent. The close
          // below follows even when this write fails.
          boost::asio::async_write(self->stream_, boost::asio::buffer(body.data(), body.size() / 2),
                                   [self, answer](beast::error_code, size_t)
                                   {
                                     beast::error_code ignored;
                                     self->stream_.socket().shutdown(
                                         boost::asio::ip::tcp::socket::shutdown_both, ignored);
                                     self->stream_.socket().close(ignored);
                                   });
        });
  }

  void HttpConnection::Linger(size_t drained)
  {
    // Closing a socket whose client is still sending would reset the connection, and the client
    // could lose the answer that refuses it: the server stops sending, then drains what comes for
    // a moment.
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    if (drained > LINGER_LIMIT)
      return;
    if (chunk_.empty())
      chunk_.resize(4096);
    stream_.expires_after(std::chrono::seconds(2));
    stream_.async_read_some(
        boost::asio::buffer(chunk_),
        [self = shared_from_this(), drained](beast::error_code error, size_t size)
        {
          if (!error)
            self->Linger(drained + size);
        });
  }
} // namespace KraleDevServer
