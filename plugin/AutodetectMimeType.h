// The MIME type of a served file, detected from the extension of the requested path.
#pragma once

// It shares the namespace of the framework's SystemToolbox, where callers look for it, but stays
// beside the file serving that is its only user, so the framework carries no extension table.

#include "Core/Enumerations.h"

#include <string>

namespace Velkora
{
  namespace SystemToolbox
  {
    // The extension of the last path component, from its last dot, compared without case;
    // MimeType_Binary (with one info-level log entry) for an unknown or missing extension.
    MimeType AutodetectMimeType(const std::string& path);
  } // namespace SystemToolbox
} // namespace Velkora
