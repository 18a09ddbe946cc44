// Identifiers of patients, studies, series and instances: stable across restarts, derived from the
// UIDs.
#pragma once

#include <string>

namespace KraleDevServer
{
  // Every identifier is the SHA-1 digest of the chain of DICOM identifiers from the patient down to
  // the resource, joined by "|" (PatientID; PatientID|StudyInstanceUID; ...|SeriesInstanceUID;
  // ...|SOPInstanceUID), written as five groups of eight lower-case hexadecimal digits joined by
  // "-". The same files therefore give the same identifiers on every start and on every machine.
  class ResourceIdentifiers
  {
  public:
    static std::string Patient(const std::string& patientId);
    static std::string Study(const std::string& patientId, const std::string& studyUid);
    static std::string Series(const std::string& patientId, const std::string& studyUid,
                              const std::string& seriesUid);
    static std::string Instance(const std::string& patientId, const std::string& studyUid,
                                const std::string& seriesUid, const std::string& sopInstanceUid);

    // The formatted SHA-1 of any text (exposed for tests).
    static std::string HashToIdentifier(const std::string& text);

    // Whether a text has the form of an identifier (so that it can name a stored file).
    static bool IsWellFormed(const std::string& text);
  };
} // namespace KraleDevServer
