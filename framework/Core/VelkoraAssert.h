// Checks of internal invariants: assertions that raise ErrorCode_InternalError, and checks that
// log the failed condition with the class and operation before raising their own code.
#pragma once

#include "Core/CoreLog.h"
#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"

#include <string>

namespace Velkora
{
  namespace Internals
  {
    // The details of a failed assertion, e.g. Assertion failed. Condition = "x > 0".
    inline std::string FormatAssertionFailure(const char* condition)
    {
      return std::string("Assertion failed. Condition = \"") + condition + "\"";
    }

    // Same, with the check's message: ... Condition = "x > 0" Message = "x is a size".
    inline std::string FormatAssertionFailure(const char* condition, const std::string& message)
    {
      return FormatAssertionFailure(condition) + " Message = \"" + message + "\"";
    }

    [[noreturn]] inline void ThrowAssertionFailure(const char* condition)
    {
      throw VelkoraException(ErrorCode_InternalError, FormatAssertionFailure(condition), false);
    }

    [[noreturn]] inline void ThrowAssertionFailure(const char* condition,
                                                   const std::string& message)
    {
      throw VelkoraException(ErrorCode_InternalError, FormatAssertionFailure(condition, message),
                             false);
    }

    // The ERROR entry of a failed check: "Class::Operation(): (condition)".
    inline void LogFailedCheck(const char* className, const char* operation, const char* condition)
    {
      CoreLog::Write(CoreLog::Level_Error, __FILE__, __LINE__,
                     std::string(className) + "::" + operation + "(): (" + condition + ")");
    }
  } // namespace Internals
} // namespace Velkora

// Raises ErrorCode_InternalError when `condition` is false. Always active, release builds
// included: a broken invariant must stop the operation rather than corrupt data.
#define VELKORA_ASSERT(condition)                                                                  \
  do                                                                                               \
  {                                                                                                \
    if (!(condition))                                                                              \
    {                                                                                              \
      ::Velkora::Internals::ThrowAssertionFailure(#condition);                                     \
    }                                                                                              \
  } while (false)

// As VELKORA_ASSERT; `message` (a text) is added to the details and only evaluated on failure.
#define VELKORA_ASSERT_MSG(condition, message)                                                     \
  do                                                                                               \
  {                                                                                                \
    if (!(condition))                                                                              \
    {                                                                                              \
      ::Velkora::Internals::ThrowAssertionFailure(#condition, (message));                          \
    }                                                                                              \
  } while (false)

// When `failure` holds, logs "<className>::<current function>(): (<failure>)" at ERROR level and
// raises `errorCode`. `className` is a text literal naming the class (nested classes included,
// e.g. "Outer::Inner"); the operation is the enclosing function's own name.
#define VELKORA_THROW_IF(className, failure, errorCode)                                            \
  do                                                                                               \
  {                                                                                                \
    if (failure)                                                                                   \
    {                                                                                              \
      ::Velkora::Internals::LogFailedCheck(className, __func__, #failure);                         \
      throw ::Velkora::VelkoraException(errorCode);                                                \
    }                                                                                              \
  } while (false)

// As VELKORA_THROW_IF, the exception carrying `details` (evaluated only on failure).
#define VELKORA_THROW_IF_MSG(className, failure, errorCode, details)                               \
  do                                                                                               \
  {                                                                                                \
    if (failure)                                                                                   \
    {                                                                                              \
      ::Velkora::Internals::LogFailedCheck(className, __func__, #failure);                         \
      throw ::Velkora::VelkoraException(errorCode, (details), false);                              \
    }                                                                                              \
  } while (false)
