// What the logging's common part (Logging.cpp) shares with its back ends (LoggingNative.cpp,
// LoggingWasm.cpp).
#pragma once

#include "Logging/Logging.h"

namespace Velkora
{
  namespace Logging
  {
    // The name of a category that is one known flag ("http" for LogCategory_HTTP), else null.
    const char* LookupCategoryName(LogCategory category);
  } // namespace Logging
} // namespace Velkora
