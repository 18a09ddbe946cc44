// Giving WebGL objects back from destructors, which must never throw: a failure is logged with
// the destructor's name and swallowed.
#pragma once

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <exception>

namespace VelkoraKrale
{
  namespace OpenGLDestruction
  {
    // Runs `release`; logs "VelkoraException in ~<name>: <details>", "std::exception in ~<name>:
    // <what>" or "Unknown exception in ~<name>" at ERROR level if it throws.
    template <typename Release>
    void ReleaseWithoutThrowing(const char* name, Release release) noexcept
    {
      try
      {
        release();
      }
      catch (const Velkora::VelkoraException& e)
      {
        LOG(ERROR) << "VelkoraException in ~" << name << ": " << e.GetDetails();
      }
      catch (const std::exception& e)
      {
        LOG(ERROR) << "std::exception in ~" << name << ": " << e.what();
      }
      catch (...)
      {
        LOG(ERROR) << "Unknown exception in ~" << name;
      }
    }
  } // namespace OpenGLDestruction
} // namespace VelkoraKrale
