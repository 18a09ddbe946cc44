// One patient, study, series or instance of the index, as a plain value that routes copy out.
#include "dicom/DicomResource.h"

namespace KraleDevServer
{
  const char* DicomResource::LevelName(ResourceLevel level)
  {
    switch (level)
    {
    case ResourceLevel_Patient:
      return "Patient";
    case ResourceLevel_Study:
      return "Study";
    case ResourceLevel_Series:
      return "Series";
    default:
      return "Instance";
    }
  }
} // namespace KraleDevServer
