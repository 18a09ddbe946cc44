// Whose images the viewer shows: the patient, the study, the CT series, the dose and the
// structure set, as UTF-8 texts read from their DICOM tags in whatever character set the files
// declare, for the page's banner and the document's title.
#pragma once

#include "DicomFormat/DicomMap.h"

#include <string>
#include <vector>

namespace VelkoraKrale
{
  class PatientBanner
  {
  private:
    std::string patientName_;
    std::string patientId_;
    std::string birthDate_;
    std::string sex_;
    std::string studyDate_;
    std::string studyDescription_;
    std::string seriesDescription_;
    std::string doseType_;
    std::string doseSummation_;
    std::string structureSetLabel_;

  public:
    // The text of `tag` in UTF-8, trimmed; empty when absent. A value that already is UTF-8 (as
    // a server's JSON answers carry them) is kept; otherwise it is decoded from the Specific
    // Character Set (0008,0005) of `tags`, with ISO 2022 code extensions, else from the default
    // DICOM encoding.
    static std::string ReadText(const Velkora::DicomMap& tags, const Velkora::DicomTag& tag);

    // "Doe, Dr John Q Jr" for "Doe^John^Q^Dr^Jr": the family name, then the prefix, given and
    // middle names and suffix; the ideographic and phonetic groups (after "=") follow the first
    // one between " = ".
    static std::string FormatPersonName(const std::string& name);

    // "2019-07-31" for "20190731"; any other text as it is.
    static std::string FormatDate(const std::string& date);

    // The patient, the study and the CT series, from the tags of one CT slice.
    void ReadCt(const Velkora::DicomMap& tags);

    // Dose Type (3004,0004) and Dose Summation Type (3004,000A).
    void ReadDose(const Velkora::DicomMap& tags);

    // Structure Set Label (3006,0002).
    void ReadStructureSet(const Velkora::DicomMap& tags);

    const std::string& GetPatientId() const { return patientId_; }

    const std::string& GetPatientName() const { return patientName_; }

    // The banner's lines, short enough for a corner of a view, without the fields that are
    // unknown: the patient's name; "ID 123   born 1950-02-03   F"; the study's date and
    // description; "CT: " and the series; "Dose: " and its type and summation; "Structures: " and
    // the structure set's label.
    std::vector<std::string> GetLines() const;

    // The document's title: the patient's ID first, so that tabs can be told apart, then the
    // name, then `application`.
    std::string GetTitle(const std::string& application) const;
  };
} // namespace VelkoraKrale
