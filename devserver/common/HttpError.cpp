// A failure that a REST route reports to its client: HTTP status, the server's numeric error code,
// details.
#include "common/HttpError.h"

namespace KraleDevServer
{
  HttpError::HttpError(int status, int code, const std::string& details)
      : std::runtime_error(details), status_(status), code_(code), details_(details)
  {
  }

  HttpError HttpError::NotFound(const std::string& details)
  {
    return HttpError(404, 17, details);
  }

  HttpError HttpError::BadRequest(const std::string& details)
  {
    return HttpError(400, 8, details);
  }

  HttpError HttpError::UnsupportedMediaType(const std::string& details)
  {
    return HttpError(415, 3000, details);
  }

  const char* HttpError::DescribeCode(int code)
  {
    switch (code)
    {
    case -1:
      return "Internal error";
    case 0:
      return "Success";
    case 1:
      return "Error encountered within the plugin engine";
    case 2:
      return "Not implemented yet";
    case 3:
      return "Parameter out of range";
    case 5:
      return "Bad type for a parameter";
    case 6:
      return "Bad sequence of calls";
    case 7:
      return "Accessing an inexistent item";
    case 8:
      return "Bad request";
    case 9:
      return "Error in the network protocol";
    case 12:
      return "Badly formatted URI";
    case 13:
      return "Inexistent file";
    case 14:
      return "Cannot write to file";
    case 15:
      return "Bad file format";
    case 17:
      return "Unknown resource";
    case 21:
      return "Inexistent tag";
    case 23:
      return "Incompatible format of the images";
    case 25:
      return "Error while using a shared library (plugin)";
    case 26:
      return "Plugin invoking an unknown service";
    case 27:
      return "Unknown DICOM tag";
    case 28:
      return "Cannot parse a JSON document";
    case 34:
      return "Cannot send a response which is acceptable according to the Accept HTTP header";
    case 35:
      return "Cannot handle a NULL pointer";
    case 3000:
      return "Unsupported media type";
    default:
      return "Error";
    }
  }

  int HttpError::StatusOfCode(int code)
  {
    switch (code)
    {
    case 0:
      return 200;
    case 3:
    case 5:
    case 8:
    case 12:
    case 15:
    case 28:
      return 400;
    case 29:
      return 401;
    case 45:
      return 403;
    case 7:
    case 13:
    case 17:
    case 21:
      return 404;
    case 34:
      return 406;
    case 43:
      return 409;
    case 3000:
      return 415;
    case 41:
      return 416;
    case 36:
    case 42:
      return 503;
    default:
      return 500;
    }
  }

  const char* HttpError::DescribeStatus(int status)
  {
    switch (status)
    {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 409:
      return "Conflict";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 503:
      return "Service Unavailable";
    default:
      return status >= 500 ? "Internal Server Error" : "Error";
    }
  }
} // namespace KraleDevServer
