// Texts of the viewer library's error codes.
#include "KraleException.h"

namespace VelkoraKrale
{
  // The texts are string literals with static storage, so the returned pointer stays valid after
  // the exception object is gone and must not be freed.
  const char* EnumerationToString(KraleErrorCode code)
  {
    switch (code)
    {
    case KraleErrorCode_Success:
      return "Success";
    case KraleErrorCode_VelkoraError:
      return "VelkoraError";
    case KraleErrorCode_ApplicationException:
      return "ApplicationException";
    case KraleErrorCode_NotImplemented:
      return "NotImplemented";
    case KraleErrorCode_CanOnlyAddOneLayerAtATime:
      return "CanOnlyAddOneLayerAtATime";
    case KraleErrorCode_CommandJsonInvalidFormat:
      return "CommandJsonInvalidFormat";
    case KraleErrorCode_WebGLContextLost:
      return "WebGLContextLost";
    case KraleErrorCode_Last:
      return "Last";
    // Reached by a value such as 8, which matches no label; without it the function would end
    // without returning a value.
    default:
      return "Unknown exception code!";
    }
  }

  const char* KraleException::What() const
  {
    return EnumerationToString(errorCode_);
  }
} // namespace VelkoraKrale
