// The texts that the storage areas log about their attachments.
#pragma once

#include "Core/Enumerations.h"

#include <cstddef>
#include <string>

namespace Velkora
{
  namespace StorageLogging
  {
    // "DICOM", "JSON summary of DICOM", "DICOM until pixel data", "Unknown" or "User-defined".
    const char* GetTypeName(FileContentType type);

    // "1KB" to "1025KB" up to 1 MiB, then "2MB" and on: always one unit more than the exact
    // quotient, so that no size shows as 0.
    std::string FormatSizeInKilobytes(size_t size);

    std::string FormatSizeInMegabytes(size_t size);
  } // namespace StorageLogging
} // namespace Velkora
