// The one exception class of the system: an error code, its HTTP status and optional details.
#pragma once

#include "Core/Enumerations.h"

#include <memory>
#include <string>

namespace Velkora
{
  // Thrown by value and caught by its own type; deliberately no base class and no virtuals.
  class VelkoraException
  {
  private:
    ErrorCode errorCode_;
    HttpStatus httpStatus_;
    bool logged_;
    std::unique_ptr<std::string> details_;

  public:
    explicit VelkoraException(ErrorCode errorCode);

    VelkoraException(ErrorCode errorCode, HttpStatus httpStatus);

    // When "log" is set, writes one ERROR entry "<text of the code>: <details>" at once.
    VelkoraException(ErrorCode errorCode, const std::string& details, bool log);

    VelkoraException(ErrorCode errorCode, HttpStatus httpStatus, const std::string& details,
                     bool log);

    // A copy owns its own details and has not been logged.
    VelkoraException(const VelkoraException& other);

    VelkoraException& operator=(const VelkoraException&) = delete;

    ErrorCode GetErrorCode() const { return errorCode_; }

    HttpStatus GetHttpStatus() const { return httpStatus_; }

    // The static text of the code, never the details.
    const char* What() const;

    bool HasDetails() const { return details_ != nullptr; }

    // The empty text when there are no details.
    const char* GetDetails() const;

    bool HasBeenLogged() const { return logged_; }
  };
} // namespace Velkora
