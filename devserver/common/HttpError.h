// A failure that a REST route reports to its client: HTTP status, the server's numeric error code,
// details.
#pragma once

#include <stdexcept>
#include <string>

namespace KraleDevServer
{
  class HttpError : public std::runtime_error
  {
  public:
    // `code` uses the numbering of the plug-in interface (17 unknown resource, 8 bad request...).
    HttpError(int status, int code, const std::string& details);

    int GetStatus() const { return status_; }
    int GetCode() const { return code_; }
    const std::string& GetDetails() const { return details_; }

    static HttpError NotFound(const std::string& details);
    static HttpError BadRequest(const std::string& details);
    static HttpError UnsupportedMediaType(const std::string& details);

    // Text of an error code, as the server's error answers name it.
    static const char* DescribeCode(int code);

    // HTTP status that an error code stands for (500 for codes without a more precise one).
    static int StatusOfCode(int code);

    // Reason phrase of an HTTP status ("Not Found"...).
    static const char* DescribeStatus(int status);

  private:
    int status_;
    int code_;
    std::string details_;
  };
} // namespace KraleDevServer
