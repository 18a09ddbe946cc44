// Random bytes in the browser: getentropy, which Emscripten backs with crypto.getRandomValues.
#include "Toolbox/ToolboxInternals.h"

#include "Core/VelkoraException.h"

#include <unistd.h>

namespace Velkora
{
  namespace ToolboxInternals
  {
    void FillRandomBytes(uint8_t* bytes, size_t count)
    {
      if (getentropy(bytes, count) != 0)
      {
        throw VelkoraException(ErrorCode_InternalError, "No source of random bytes", true);
      }
    }
  } // namespace ToolboxInternals
} // namespace Velkora
