// The checks a request header must pass before its body is read or a route runs: sizes, the host
// it names, the page it comes from. Each throws the HttpError that refuses the request.
#include "http/HttpRequestGuard.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "http/HttpSettings.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>

namespace KraleDevServer
{
  namespace
  {
    std::string ToLower(std::string text)
    {
      // The lambda takes unsigned char because std::tolower is undefined for negative values,
      // which a plain char holding a non-ASCII byte can be.
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return text;
    }

    // "localhost", or an address literal of the loopback ("127.0.0.1", "::1", "::ffff:127.0.0.1").
    // A name is never taken for an address by how it starts: "127.0.0.1.attacker.example" is the
    // attacker's name, which may resolve to 127.0.0.1 (DNS rebinding).
    bool IsLoopback(const std::string& name)
    {
      if (name == "localhost")
        return true;
      boost::system::error_code error;
      const boost::asio::ip::address address = boost::asio::ip::make_address(name, error);
      if (error)
        return false;
      if (address.is_v6() && address.to_v6().is_v4_mapped())
        return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6())
            .is_loopback();
      return address.is_loopback();
    }

    // Logs the refusal and returns the error instead of throwing it, so each caller writes the
    // throw itself.
    HttpError Refuse(int status, const std::string& details)
    {
      SERVER_LOG(Warning) << "Refused a request: " << details;
      // Code 45 maps to 403 in StatusOfCode, but 8 maps to 400, so 414 and 431 exist only in the
      // status passed here.
      return HttpError(status, status == 403 ? 45 : 8, details);
    }
  } // namespace

  void HttpRequestGuard::CheckTarget(const std::string& target)
  {
    // The limit itself is accepted: 8192 bytes pass, 8193 do not.
    if (target.size() > HttpSettings::MAX_HEADER_LINE)
      throw Refuse(414, "The request target is longer than " +
                            std::to_string(HttpSettings::MAX_HEADER_LINE) + " bytes");
  }

  void HttpRequestGuard::CheckFields(size_t count, size_t longestValue)
  {
    if (count > HttpSettings::MAX_HEADERS)
      throw Refuse(431,
                   "More than " + std::to_string(HttpSettings::MAX_HEADERS) + " header fields");
    // Checking the longest value is enough: if it fits, so do the others.
    if (longestValue > HttpSettings::MAX_HEADER_LINE)
      throw Refuse(431, "A header field is longer than " +
                            std::to_string(HttpSettings::MAX_HEADER_LINE) + " bytes");
  }

  void HttpRequestGuard::CheckTransferEncoding(const std::string& encoding)
  {
    if (encoding.empty())
      return;
    const size_t first = encoding.find_first_not_of(" \t");
    const size_t last = encoding.find_last_not_of(" \t");
    if (first == std::string::npos ||
        ToLower(encoding.substr(first, last - first + 1)) != "chunked")
      throw Refuse(400, "Transfer-Encoding \"" + encoding +
                            "\" refused: only \"chunked\" frames a request body here");
  }

  std::string HttpRequestGuard::GetHostName(const std::string& host)
  {
    std::string name = host;
    // Brackets come first because an IPv6 address contains colons itself. In "[::1]:8042" the
    // closing bracket is at 4, so substr(1, 3) gives "::1"; cutting at the first colon would leave
    // "[".
    if (!name.empty() && name[0] == '[')
    {
      const size_t end = name.find(']');
      name = (end == std::string::npos) ? name.substr(1) : name.substr(1, end - 1);
    }
    else
    {
      const size_t colon = name.find(':');
      if (colon != std::string::npos)
        name.resize(colon);
    }
    return ToLower(name);
  }

  void HttpRequestGuard::CheckHost(const std::string& host,
                                   const std::vector<std::string>& ownHosts)
  {
    if (host.empty())
      throw Refuse(400, "The request has no Host header");
    const std::string name = GetHostName(host);
    if (IsLoopback(name))
      return;
    for (const std::string& own : ownHosts)
    {
      // The configured names pass through the same function, so case, brackets or a port in them
      // do not affect the match.
      if (GetHostName(own) == name)
        return;
    }
    throw Refuse(403, "The host name " + name +
                          " is not one of this server's (see --allow-host): refused, as a web page "
                          "could reach the server through a name of its own");
  }

  void HttpRequestGuard::CheckOrigin(const std::string& method, const std::string& origin,
                                     const std::string& host)
  {
    if (origin.empty() || method == "GET" || method == "HEAD" || method == "OPTIONS")
      return;
    if (ToLower(origin) != "http://" + ToLower(host))
      throw Refuse(403, method + " from the page of another site (" + origin +
                            ") refused: only this server's own pages may change its data");
  }
} // namespace KraleDevServer
