// The browser request that runs a command: URL, method, headers, body and time-out.
#pragma once

#include "Oracle/IOracleCommand.h"

#include "Core/Enumerations.h"

#include <string>
#include <utility>
#include <vector>

namespace VelkoraKrale
{
  class OracleFetchRequest
  {
  public:
    typedef std::vector<std::pair<std::string, std::string>> Headers;

  private:
    std::string url_;
    std::string method_;
    Headers headers_;
    std::string body_;
    unsigned long timeoutMilliseconds_;

    void SetMethod(Velkora::HttpMethod method, const std::string& body);

    void SetHeaders(const IOracleCommand::HttpHeaders& headers);

  public:
    // For the REST, image and web-viewer JPEG commands, the URL is `restRoot` followed by the
    // command's URI as they are (".." and "/series/x" give "../series/x"); an HTTP command's URL
    // is used alone. Every header of the command is sent but "Accept-Encoding" (in any letter
    // case), which only the browser may set. Raises ErrorCode_NotImplemented for a method that is
    // not GET, POST, DELETE or PUT, and for the kinds that are not browser requests (logged,
    // except the DICOM-parsing kind, which says why in its details).
    OracleFetchRequest(const IOracleCommand& command, const std::string& restRoot);

    const std::string& GetUrl() const { return url_; }

    // "GET", "POST", "DELETE" or "PUT".
    const std::string& GetMethod() const { return method_; }

    const Headers& GetHeaders() const { return headers_; }

    // Empty but for POST and PUT.
    const std::string& GetBody() const { return body_; }

    unsigned long GetTimeoutMilliseconds() const { return timeoutMilliseconds_; }
  };
} // namespace VelkoraKrale
