// Test support: the error code with which an operation stops, for tables of failing calls.
#pragma once

#include "VelkoraException.h"

#include <functional>

namespace VelkoraPlugins
{
  namespace Testing
  {
    // ErrorCode_Success when `operation` returns; the code of the VelkoraException it raises
    // otherwise. Any other exception goes on to the test.
    inline Velkora::ErrorCode ErrorCodeOf(const std::function<void()>& operation)
    {
      try
      {
        operation();
        return Velkora::ErrorCode_Success;
      }
      catch (const Velkora::VelkoraException& e)
      {
        return e.GetErrorCode();
      }
    }
  } // namespace Testing
} // namespace VelkoraPlugins
