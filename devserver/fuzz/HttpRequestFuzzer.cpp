// libFuzzer target: bytes as a client sends them, through the HTTP parser with the front end's
// limits, the request guard, the request's target decoding and the body's inflation.
#include "common/HttpError.h"
#include "http/BodyInflater.h"
#include "http/HttpRequestGuard.h"
#include "http/HttpSettings.h"
#include "http/RestRequest.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace KraleDevServer;
namespace http = boost::beast::http;

namespace
{
  const std::vector<std::string> OWN_HOSTS = {"viewer.example:8042"};

  // A host name that the guard let through must be one that only this machine answers to.
  bool IsLocal(const std::string& name)
  {
    unsigned char address[16];
    if (name == "localhost" || name == "viewer.example")
      return true;
    if (inet_pton(AF_INET, name.c_str(), address) == 1)
      return address[0] == 127;
    return inet_pton(AF_INET6, name.c_str(), address) == 1 && name.find("::1") != std::string::npos;
  }

  void CheckHeader(const http::request_header<>& header)
  {
    HttpRequestGuard::CheckTarget(std::string(header.target()));
    size_t count = 0, longest = 0;
    for (const auto& field : header)
    {
      count++;
      longest = std::max(longest, field.value().size());
    }
    HttpRequestGuard::CheckFields(count, longest);
    const std::string host(header[http::field::host]);
    HttpRequestGuard::CheckHost(host, OWN_HOSTS);
    if (!IsLocal(HttpRequestGuard::GetHostName(host)))
      __builtin_trap();
    HttpRequestGuard::CheckOrigin(std::string(header.method_string()),
                                  std::string(header[http::field::origin]), host);
  }

  void ReadBody(const std::string& encoding, const std::string& body)
  {
    if (encoding.empty() || boost::beast::iequals(encoding, "identity"))
      return;
    BodyInflater inflater(encoding);
    size_t total = 0;
    inflater.Feed(body.data(), body.size(),
                  [&total](const char*, size_t size)
                  {
                    if (size > 65536)
                      __builtin_trap();
                    total += size;
                    if (total > (size_t(64) << 20))
                      throw HttpError(413, 8, "too large");
                  });
    inflater.Finish();
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  http::request_parser<http::string_body> parser;
  parser.header_limit(64 * 1024);
  parser.body_limit(1 << 20);
  parser.eager(true);
  boost::beast::error_code error;
  size_t used = 0;
  while (used < size && !parser.is_done())
  {
    const size_t n = parser.put(boost::asio::buffer(data + used, size - used), error);
    if (error == http::error::need_more)
      break;
    if (error)
      return 0;
    if (n == 0)
      break;
    used += n;
  }
  if (!parser.is_header_done())
    return 0;
  try
  {
    const http::request<http::string_body>& request = parser.get();
    CheckHeader(request.base());
    RestRequest rest(std::string(request.method_string()), std::string(request.target()));
    for (const auto& field : request)
      rest.SetHeader(std::string(field.name_string()), std::string(field.value()));
    if (rest.GetPath().empty() || rest.GetPath()[0] != '/')
      __builtin_trap();
    if (parser.is_done())
      ReadBody(std::string(request[http::field::content_encoding]), request.body());
  }
  catch (const HttpError&)
  {
  }
  return 0;
}
