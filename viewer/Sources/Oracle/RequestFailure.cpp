// The words for a failed request.
#include "Oracle/RequestFailure.h"

namespace VelkoraKrale
{
  std::string RequestFailure::Describe(const Velkora::VelkoraException& error)
  {
    // A failed request carries its HTTP status and no details (0: no answer at all); any other
    // error comes from an answer whose content could not be read.
    if (error.GetErrorCode() != Velkora::ErrorCode_NetworkProtocol || error.HasDetails())
    {
      return "cannot be decoded";
    }
    const int status = static_cast<int>(error.GetHttpStatus());
    switch (status)
    {
    case 0:
      return "server unreachable";
    case 404:
      return "not on the server";
    case 415:
      return "cannot be decoded";
    default:
      if (status >= 500)
      {
        return "server error (HTTP " + std::to_string(status) + ")";
      }
      return "refused by the server (HTTP " + std::to_string(status) + ")";
    }
  }
} // namespace VelkoraKrale
