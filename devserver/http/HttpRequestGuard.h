// The checks a request header must pass before its body is read or a route runs: sizes, the host
// it names, the page it comes from. Each throws the HttpError that refuses the request.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace KraleDevServer
{
  class HttpRequestGuard
  {
  public:
    // 414 for a request target longer than HttpSettings::MAX_HEADER_LINE.
    static void CheckTarget(const std::string& target);

    // 431 for more than HttpSettings::MAX_HEADERS header fields, or one longer than
    // HttpSettings::MAX_HEADER_LINE.
    static void CheckFields(size_t count, size_t longestValue);

    // `host` is the Host header as sent ("localhost:8042", "[::1]:8042"). 400 when it is missing,
    // 403 unless its name is "localhost", a loopback address, or one of `ownHosts` (compared
    // without case).
    static void CheckHost(const std::string& host, const std::vector<std::string>& ownHosts);

    // A state-changing request (POST, PUT, DELETE, PATCH) that names an Origin must come from a
    // page of this very server, "http://" + `host`: 403 otherwise. Browsers send Origin on every
    // cross-site request that can change something, including the simple ones that need no
    // preflight (a form or a text/plain POST).
    static void CheckOrigin(const std::string& method, const std::string& origin,
                            const std::string& host);

    // 400 for a Transfer-Encoding other than one "chunked" (with or without a Content-Length): a
    // body in another coding cannot be framed, and one that a proxy frames otherwise smuggles
    // requests. `encoding` is the header's value, empty when there is none.
    static void CheckTransferEncoding(const std::string& encoding);

    // The host name of a Host header, without port or brackets, in lower case.
    static std::string GetHostName(const std::string& host);
  };
} // namespace KraleDevServer
