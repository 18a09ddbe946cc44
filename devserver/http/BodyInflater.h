// Undoes a request body's Content-Encoding (gzip or deflate) piece by piece as it arrives, so that
// the body limit applies to what the body becomes and not to what was sent.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

typedef struct z_stream_s z_stream;

namespace KraleDevServer
{
  class BodyInflater
  {
  public:
    typedef std::function<void(const char* data, size_t size)> Sink;

    // `encoding` is the Content-Encoding header: "gzip", "x-gzip" or "deflate". Throws HttpError
    // 415 for another one.
    explicit BodyInflater(const std::string& encoding);
    ~BodyInflater();

    // Hands what `data` inflates to to `sink`, in pieces of at most 64 kB, as they come: a sink
    // that throws stops the inflation at once. Throws HttpError 400 for data that is not of the
    // encoding.
    void Feed(const char* data, size_t size, const Sink& sink);

    // Throws HttpError 400 when the compressed stream did not end.
    void Finish() const;

  private:
    std::unique_ptr<z_stream> stream_;
    bool ended_ = false;
  };
} // namespace KraleDevServer
