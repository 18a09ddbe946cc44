// The viewer library's own exception, for failures that have no framework error code.
#pragma once

#include <cstdint>

namespace VelkoraKrale
{
  // Fixed underlying type: a code read from elsewhere may lie above KraleErrorCode_Last and must
  // still be representable, so that its text can say it is unknown.
  enum KraleErrorCode : int32_t
  {
    KraleErrorCode_Success = 0,
    KraleErrorCode_VelkoraError = 1,
    KraleErrorCode_ApplicationException = 2,
    KraleErrorCode_NotImplemented = 3,
    KraleErrorCode_CanOnlyAddOneLayerAtATime = 4,
    KraleErrorCode_CommandJsonInvalidFormat = 5,
    KraleErrorCode_WebGLContextLost = 6,
    KraleErrorCode_Last = 7
  };

  // The name of the code, e.g. "WebGLContextLost"; "Unknown exception code!" outside the list.
  const char* EnumerationToString(KraleErrorCode code);

  // Thrown by value and caught by its own type, like Velkora::VelkoraException.
  class KraleException
  {
  private:
    KraleErrorCode errorCode_;

  public:
    explicit KraleException(KraleErrorCode errorCode) : errorCode_(errorCode) {}

    KraleErrorCode GetErrorCode() const { return errorCode_; }

    // A static text: the name of the code.
    const char* What() const;
  };
} // namespace VelkoraKrale
