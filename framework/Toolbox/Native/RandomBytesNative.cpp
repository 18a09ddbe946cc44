// Random bytes natively: those of a random UUID from libuuid.
#include "Toolbox/ToolboxInternals.h"

#include <cstring>
#include <uuid/uuid.h>

namespace Velkora
{
  namespace ToolboxInternals
  {
    void FillRandomBytes(uint8_t* bytes, size_t count)
    {
      uuid_t uuid;
      uuid_generate_random(uuid);
      memcpy(bytes, uuid, count < sizeof(uuid) ? count : sizeof(uuid));
    }
  } // namespace ToolboxInternals
} // namespace Velkora
