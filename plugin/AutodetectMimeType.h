// The MIME type of a served file, detected from the extension of the requested path.
#pragma once

// This belongs to the framework's SystemToolbox, which does not exist yet. It lives here, under
// the namespace and name it will have there, so that its callers need no change when the
// framework takes it over; this file and its .cpp then go.

#include <Enumerations.h>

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
