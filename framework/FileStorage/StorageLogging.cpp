// The texts that the storage areas log about their attachments.
#include "FileStorage/StorageLogging.h"

namespace Velkora
{
  namespace StorageLogging
  {
    // Turns content types and byte counts into short texts for the log, without keeping any state.
    // A type that matches none of the four named ones gets the default text, and the kilobyte
    // formatter hands sizes above 1 MiB to the megabyte one.
    const char* GetTypeName(FileContentType type)
    {
      switch (type)
      {
      case FileContentType_Unknown:
        return "Unknown";
      case FileContentType_Dicom:
        return "DICOM";
      case FileContentType_DicomAsJson:
        return "JSON summary of DICOM";
      case FileContentType_DicomUntilPixelData:
        return "DICOM until pixel data";
      default:
        return "User-defined";
      }
    }

    std::string FormatSizeInKilobytes(size_t size)
    {
      const size_t megabyte = 1024 * 1024;
      return size <= megabyte ? std::to_string(size / 1024 + 1) + "KB"
                              : FormatSizeInMegabytes(size);
    }

    std::string FormatSizeInMegabytes(size_t size)
    {
      // The division drops the remainder before one is added, so 1 byte gives "1MB" and exactly 2
      // MiB gives "3MB".
      return std::to_string(size / (1024 * 1024) + 1) + "MB";
    }
  } // namespace StorageLogging
} // namespace Velkora
