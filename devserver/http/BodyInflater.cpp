// Undoes a request body's Content-Encoding (gzip or deflate) piece by piece as it arrives, so that
// the body limit applies to what the body becomes and not to what was sent.
#include "http/BodyInflater.h"

#include "common/HttpError.h"

#include <zlib.h>

namespace KraleDevServer
{
  BodyInflater::BodyInflater(const std::string& encoding) : stream_(new z_stream())
  {
    // 32 + 15: zlib recognises a gzip or a zlib header by itself.
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
      throw HttpError(415, 3000, "Unsupported Content-Encoding of the request body: " + encoding);
    if (inflateInit2(stream_.get(), 32 + 15) != Z_OK)
      throw HttpError(500, 4, "Cannot start decompressing the request body");
  }

  BodyInflater::~BodyInflater()
  {
    inflateEnd(stream_.get());
  }

  void BodyInflater::Feed(const char* data, size_t size, const Sink& sink)
  {
    char output[65536];
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_->avail_in = static_cast<uInt>(size);
    // Until the input is used up and zlib has no more output to give.
    do
    {
      stream_->next_out = reinterpret_cast<Bytef*>(output);
      stream_->avail_out = sizeof(output);
      const int status = inflate(stream_.get(), Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
        throw HttpError(400, 8, "The request body is not valid compressed data");
      ended_ = (status == Z_STREAM_END);
      const size_t produced = sizeof(output) - stream_->avail_out;
      if (produced > 0)
        sink(output, produced);
    } while (!ended_ && (stream_->avail_in > 0 || stream_->avail_out == 0));
  }

  void BodyInflater::Finish() const
  {
    if (!ended_)
      throw HttpError(400, 8, "The compressed request body ends before its compressed stream does");
  }
} // namespace KraleDevServer
