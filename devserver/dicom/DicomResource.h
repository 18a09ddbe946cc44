// One patient, study, series or instance of the index, as a plain value that routes copy out.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace KraleDevServer
{
  enum ResourceLevel
  {
    ResourceLevel_Patient = 0,
    ResourceLevel_Study = 1,
    ResourceLevel_Series = 2,
    ResourceLevel_Instance = 3
  };

  struct DicomResource
  {
    ResourceLevel level = ResourceLevel_Patient;
    std::string id;
    std::string parentId; // empty for a patient
    std::string uid;      // PatientID, StudyInstanceUID, SeriesInstanceUID or SOPInstanceUID
    std::vector<std::string> children;           // in display order (see DicomIndex)
    std::map<std::string, std::string> mainTags; // keyword -> value

    // Order among siblings: a number read from the tags (InstanceNumber, SeriesNumber, StudyDate),
    // then the identifier, so that lists never change between two requests.
    int64_t sortNumber = 0;

    // Instances only.
    std::string filePath;
    uint64_t fileSize = 0;
    std::string transferSyntax;
    std::string sopClassUid;

    static const char* LevelName(ResourceLevel level); // "Patient", "Study"...
  };
} // namespace KraleDevServer
