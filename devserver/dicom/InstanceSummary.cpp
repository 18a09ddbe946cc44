// What the index keeps of one DICOM file: its UID chain, main tags per level, syntax and location.
#include "dicom/InstanceSummary.h"

#include "dicom/ResourceIdentifiers.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcxfer.h>

namespace KraleDevServer
{
  namespace
  {
    // Pairs the key a value gets in a summary map with the DICOM tag it is read from. Keywords
    // must differ within one table, or a later row would overwrite an earlier one.
    struct MainTag
    {
      const char* keyword;
      DcmTagKey tag;
    };

    const MainTag PATIENT_TAGS[] = {{"PatientID", DCM_PatientID},
                                    {"PatientName", DCM_PatientName},
                                    {"PatientBirthDate", DCM_PatientBirthDate},
                                    {"PatientSex", DCM_PatientSex}};

    const MainTag STUDY_TAGS[] = {{"StudyInstanceUID", DCM_StudyInstanceUID},
                                  {"StudyDate", DCM_StudyDate},
                                  {"StudyTime", DCM_StudyTime},
                                  {"StudyID", DCM_StudyID},
                                  {"StudyDescription", DCM_StudyDescription},
                                  {"AccessionNumber", DCM_AccessionNumber},
                                  {"ReferringPhysicianName", DCM_ReferringPhysicianName}};

    const MainTag SERIES_TAGS[] = {{"SeriesInstanceUID", DCM_SeriesInstanceUID},
                                   {"Modality", DCM_Modality},
                                   {"SeriesNumber", DCM_SeriesNumber},
                                   {"SeriesDescription", DCM_SeriesDescription},
                                   {"SeriesDate", DCM_SeriesDate},
                                   {"SeriesTime", DCM_SeriesTime},
                                   {"BodyPartExamined", DCM_BodyPartExamined},
                                   {"Manufacturer", DCM_Manufacturer},
                                   {"FrameOfReferenceUID", DCM_FrameOfReferenceUID}};

    const MainTag INSTANCE_TAGS[] = {{"SOPInstanceUID", DCM_SOPInstanceUID},
                                     {"SOPClassUID", DCM_SOPClassUID},
                                     {"InstanceNumber", DCM_InstanceNumber},
                                     {"ImagePositionPatient", DCM_ImagePositionPatient},
                                     {"ImageOrientationPatient", DCM_ImageOrientationPatient},
                                     {"NumberOfFrames", DCM_NumberOfFrames},
                                     {"AcquisitionNumber", DCM_AcquisitionNumber}};

    // Looks at the top level of the item only and returns all values of an element joined by
    // backslashes, so a position of three numbers comes back as "10\20\30" and not just "10". A
    // missing element and an empty one both give an empty string.
    std::string ReadString(DcmItem& item, const DcmTagKey& tag)
    {
      OFString value;
      if (item.findAndGetOFStringArray(tag, value).good())
        return std::string(value.c_str(), value.length());
      return std::string();
    }

    // Taking the table by reference lets the compiler deduce N, so a new row in a table is picked
    // up without any count to update.
    template <size_t N>
    void ReadTags(std::map<std::string, std::string>& target, DcmItem& item,
                  const MainTag (&tags)[N])
    {
      target.clear();
      for (const MainTag& tag : tags)
      {
        // Keeps apart what ReadString cannot: an absent tag gets no entry in the map, while a tag
        // present without a value gets an empty one.
        if (item.tagExists(tag.tag))
          target[tag.keyword] = ReadString(item, tag.tag);
      }
    }
  } // namespace

  bool InstanceSummary::Extract(InstanceSummary& target, std::string& error, DcmFileFormat& file)
  {
    // Clears whatever an earlier use left behind, including filePath and fileSize, which are not
    // filled here: a caller has to set those two after this call.
    target = InstanceSummary();
    error.clear();
    DcmDataset& dataset = *file.getDataset();

    target.patientId = ReadString(dataset, DCM_PatientID);
    target.studyUid = ReadString(dataset, DCM_StudyInstanceUID);
    target.seriesUid = ReadString(dataset, DCM_SeriesInstanceUID);
    target.sopInstanceUid = ReadString(dataset, DCM_SOPInstanceUID);
    target.sopClassUid = ReadString(dataset, DCM_SOPClassUID);
    // A UID that is present but empty is refused like a missing one. On this return the tag maps
    // are still empty, but the identifiers read above stay in the target. An empty sopClassUid
    // does not stop the extraction.
    if (target.studyUid.empty() || target.seriesUid.empty() || target.sopInstanceUid.empty())
    {
      error = "missing StudyInstanceUID, SeriesInstanceUID or SOPInstanceUID";
      return false;
    }

    // The syntax the file is stored with, not the one DCMTK may have converted it to in memory.
    OFString syntax;
    if (file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax).good() &&
        !syntax.empty())
      target.transferSyntax = syntax.c_str();
    else
      target.transferSyntax = DcmXfer(dataset.getOriginalXfer()).getXferID();

    ReadTags(target.patientTags, dataset, PATIENT_TAGS);
    ReadTags(target.studyTags, dataset, STUDY_TAGS);
    ReadTags(target.seriesTags, dataset, SERIES_TAGS);
    ReadTags(target.instanceTags, dataset, INSTANCE_TAGS);
    return true;
  }

  // Computed from the four fields on each call, so they must be filled first. The patient ID takes
  // part: the same three UIDs under another patient ID give another identifier.
  std::string InstanceSummary::GetInstanceId() const
  {
    return ResourceIdentifiers::Instance(patientId, studyUid, seriesUid, sopInstanceUid);
  }
} // namespace KraleDevServer
