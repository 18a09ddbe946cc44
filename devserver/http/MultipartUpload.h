// The files of a multipart upload ("curl -F file=@a.dcm", an HTML form), read with the framework's
// multipart reader.
#pragma once

#include <string>
#include <vector>

namespace KraleDevServer
{
  class RestRequest;

  class MultipartUpload
  {
  public:
    // Whether the request's Content-Type is a multipart one.
    static bool IsMultipart(const RestRequest& request);

    // The bytes of each part, in order. Throws HttpError 400 for a body without a boundary, a
    // malformed one, or one that ends before its closing boundary.
    static std::vector<std::string> ReadParts(const RestRequest& request);
  };
} // namespace KraleDevServer
