// What the index keeps of one DICOM file: its UID chain, main tags per level, syntax and location.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class DcmFileFormat;

namespace KraleDevServer
{
  class InstanceSummary
  {
  public:
    std::string patientId;
    std::string studyUid;
    std::string seriesUid;
    std::string sopInstanceUid;
    std::string sopClassUid;
    std::string transferSyntax;
    std::map<std::string, std::string> patientTags;
    std::map<std::string, std::string> studyTags;
    std::map<std::string, std::string> seriesTags;
    std::map<std::string, std::string> instanceTags;
    std::string filePath;
    uint64_t fileSize = 0;

    // Reads the summary of a loaded file. Returns false, with the reason, when the file lacks one
    // of the UIDs that place it in the hierarchy (the patient ID may be empty).
    static bool Extract(InstanceSummary& target, std::string& error, DcmFileFormat& file);

    std::string GetInstanceId() const;
  };
} // namespace KraleDevServer
