// The JSON that the DICOM routes give of a resource, and the lookup that answers 404 for an unknown
// one.
#include "http/ResourceDescriptions.h"

#include "common/HttpError.h"
#include "dicom/DicomIndex.h"
#include "dicom/TagJsonWriter.h"

#include <cstdlib>

namespace KraleDevServer
{
  namespace
  {
    const char* LEVEL_PATHS[] = {"patients", "studies", "series", "instances"};
    const char* CHILDREN_MEMBERS[] = {"Studies", "Series", "Instances", nullptr};
    const char* PARENT_MEMBERS[] = {nullptr, "ParentPatient", "ParentStudy", "ParentSeries"};

    Json::Value TagsToJson(const std::map<std::string, std::string>& tags)
    {
      Json::Value result(Json::objectValue);
      for (const auto& tag : tags)
        result[tag.first] = TagJsonWriter::RepairUtf8(tag.second);
      return result;
    }
  } // namespace

  bool ResourceDescriptions::ParseLevel(ResourceLevel& level, const std::string& segment)
  {
    for (int i = 0; i < 4; i++)
    {
      if (segment == LEVEL_PATHS[i])
      {
        level = static_cast<ResourceLevel>(i);
        return true;
      }
    }
    return false;
  }

  Json::Value ResourceDescriptions::Describe(const DicomIndex& index, const DicomResource& resource)
  {
    Json::Value result(Json::objectValue);
    result["ID"] = resource.id;
    result["Type"] = DicomResource::LevelName(resource.level);
    result["MainDicomTags"] = TagsToJson(resource.mainTags);
    result["IsStable"] = true;
    if (PARENT_MEMBERS[resource.level] != nullptr)
      result[PARENT_MEMBERS[resource.level]] = resource.parentId;
    if (CHILDREN_MEMBERS[resource.level] != nullptr)
    {
      Json::Value children(Json::arrayValue);
      for (const std::string& child : resource.children)
        children.append(child);
      result[CHILDREN_MEMBERS[resource.level]] = children;
    }

    switch (resource.level)
    {
    case ResourceLevel_Study:
    {
      DicomResource patient;
      result["PatientMainDicomTags"] =
          index.Lookup(patient, ResourceLevel_Patient, resource.parentId)
              ? TagsToJson(patient.mainTags)
              : Json::Value(Json::objectValue);
      break;
    }
    case ResourceLevel_Series:
      result["Status"] = "Unknown";
      result["ExpectedNumberOfInstances"] = Json::Value(Json::nullValue);
      break;
    case ResourceLevel_Instance:
    {
      result["FileSize"] = Json::UInt64(resource.fileSize);
      result["FileUuid"] = resource.id;
      const auto number = resource.mainTags.find("InstanceNumber");
      char* end = nullptr;
      const long value =
          (number == resource.mainTags.end()) ? 0 : std::strtol(number->second.c_str(), &end, 10);
      result["IndexInSeries"] = (end != nullptr && end != number->second.c_str())
                                    ? Json::Value(Json::Int64(value))
                                    : Json::Value(Json::nullValue);
      break;
    }
    default:
      break;
    }
    return result;
  }

  Json::Value ResourceDescriptions::DescribeLink(const DicomResource& resource)
  {
    Json::Value result(Json::objectValue);
    result["ID"] = resource.id;
    result["Path"] = std::string("/") + LEVEL_PATHS[resource.level] + "/" + resource.id;
    result["Type"] = DicomResource::LevelName(resource.level);
    return result;
  }

  DicomResource ResourceDescriptions::Get(const DicomIndex& index, ResourceLevel level,
                                          const std::string& id)
  {
    DicomResource resource;
    if (!index.Lookup(resource, level, id))
      throw HttpError::NotFound(std::string("Unknown ") + DicomResource::LevelName(level) + ": " +
                                id);
    return resource;
  }
} // namespace KraleDevServer
