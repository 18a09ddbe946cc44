// The JSON that the DICOM routes give of a resource, and the lookup that answers 404 for an unknown
// one.
#pragma once

#include "dicom/DicomResource.h"

#include <json/value.h>

#include <string>

namespace KraleDevServer
{
  class DicomIndex;

  class ResourceDescriptions
  {
  public:
    // The JSON of one resource as "/patients/{id}" and the others answer it.
    static Json::Value Describe(const DicomIndex& index, const DicomResource& resource);

    // {"ID", "Path", "Type"} of a resource, as the lookup and the deletion name it.
    static Json::Value DescribeLink(const DicomResource& resource);

    // HttpError 404 for an unknown resource.
    static DicomResource Get(const DicomIndex& index, ResourceLevel level, const std::string& id);

    // False for a segment that names no level.
    static bool ParseLevel(ResourceLevel& level, const std::string& segment);
  };
} // namespace KraleDevServer
