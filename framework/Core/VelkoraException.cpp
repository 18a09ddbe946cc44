// The one exception class of the system, and the ERROR entry it writes when asked to.
#include "Core/VelkoraException.h"

#include "Core/CoreLog.h"

namespace Velkora
{
  VelkoraException::VelkoraException(ErrorCode errorCode)
      : errorCode_(errorCode), httpStatus_(ConvertErrorCodeToHttpStatus(errorCode)), logged_(false)
  {
  }

  VelkoraException::VelkoraException(ErrorCode errorCode, HttpStatus httpStatus)
      : errorCode_(errorCode), httpStatus_(httpStatus), logged_(false)
  {
  }

  VelkoraException::VelkoraException(ErrorCode errorCode, const std::string& details, bool log)
      : VelkoraException(errorCode, ConvertErrorCodeToHttpStatus(errorCode), details, log)
  {
  }

  VelkoraException::VelkoraException(ErrorCode errorCode, HttpStatus httpStatus,
                                     const std::string& details, bool log)
      : errorCode_(errorCode), httpStatus_(httpStatus), logged_(log),
        details_(new std::string(details))
  {
    if (log)
    {
      CoreLog::Write(CoreLog::Level_Error, __FILE__, __LINE__,
                     std::string(EnumerationToString(errorCode_)) + ": " + details);
    }
  }

  VelkoraException::VelkoraException(const VelkoraException& other)
      : errorCode_(other.errorCode_), httpStatus_(other.httpStatus_), logged_(false),
        details_(other.details_ ? new std::string(*other.details_) : nullptr)
  {
  }

  const char* VelkoraException::What() const
  {
    return EnumerationToString(errorCode_);
  }

  const char* VelkoraException::GetDetails() const
  {
    return details_ ? details_->c_str() : "";
  }
} // namespace Velkora
