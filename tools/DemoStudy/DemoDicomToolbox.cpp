// Helpers shared by the writers of the demo study: text values, common modules, saving.
#include "DemoDicomToolbox.h"

#include "DemoStudyLayout.h"

#include <cmath>
#include <cstdio>
#include <dcmtk/dcmdata/dctk.h>
#include <stdexcept>

namespace KraleDemo
{
  namespace
  {
    // Turns a failed DCMTK condition into an exception whose text joins the caller's message with
    // DCMTK's own reason. The DCMTK calls in this file that report a condition all pass through
    // here, so callers handle exceptions and no status codes.
    void Check(const OFCondition& condition, const std::string& what)
    {
      if (condition.bad())
      {
        throw std::runtime_error(what + ": " + condition.text());
      }
    }
  } // namespace

  // An empty value still creates the attribute, with zero length, which is how the writers express
  // "present but unknown". A second call for the same tag replaces the first value, and a
  // backslash in the text separates multiple values.
  void DemoDicomToolbox::PutString(DcmItem& item, const DcmTagKey& tag, const std::string& value)
  {
    Check(item.putAndInsertString(tag, value.c_str()),
          "Cannot set " + std::string(tag.toString().c_str()));
  }

  // The value must fit 16 bits: the cast keeps the low 16 only, so 65536 would be stored as 0.
  void DemoDicomToolbox::PutUint16(DcmItem& item, const DcmTagKey& tag, unsigned value)
  {
    Check(item.putAndInsertUint16(tag, static_cast<Uint16>(value)),
          "Cannot set " + std::string(tag.toString().c_str()));
  }

  DcmItem& DemoDicomToolbox::AppendItem(DcmItem& parent, const DcmTagKey& sequence)
  {
    DcmItem* item = nullptr;
    // Item number -2 asks DCMTK to append a new item, creating the sequence first if the parent
    // has none. The parent owns the item, so the returned reference lives no longer than the
    // parent keeps it.
    Check(parent.findOrCreateSequenceItem(sequence, item, -2),
          "Cannot append to " + std::string(sequence.toString().c_str()));
    if (item == nullptr)
    {
      throw std::runtime_error("Cannot append to " + std::string(sequence.toString().c_str()));
    }
    return *item;
  }

  std::string DemoDicomToolbox::FormatDecimal(double value, unsigned decimals)
  {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*f", static_cast<int>(decimals), value);
    std::string text(buffer);
    // Zeros are trimmed only behind a decimal point; without this test 100 formatted with no
    // decimals would shrink to 1. With four decimals 2.5000 becomes 2.5, and 3.0000 becomes "3."
    // and then 3.
    if (text.find('.') != std::string::npos)
    {
      while (text.back() == '0')
      {
        text.pop_back();
      }
      if (text.back() == '.')
      {
        text.pop_back();
      }
    }
    // A tiny negative value rounds to a signed zero: -0.00001 with four decimals prints as -0.0000
    // and is trimmed to -0.
    if (text == "-0")
    {
      text = "0";
    }
    // DICOM limits a decimal string to 16 characters. The test follows the trimming, so
    // 123456789012.5000 (17 characters) passes as 123456789012.5, and a longer text is refused
    // rather than cut to a different number.
    if (text.size() > 16)
    {
      throw std::runtime_error("Value too long for a decimal string: " + text);
    }
    return text;
  }

  std::string DemoDicomToolbox::FormatDecimals(const std::vector<double>& values, unsigned decimals)
  {
    std::string text;
    for (size_t i = 0; i < values.size(); i++)
    {
      // The separator goes before each value but the first, so {1.5, 2} gives 1.5\2 and an empty
      // vector gives an empty string.
      if (i > 0)
      {
        text += '\\';
      }
      text += FormatDecimal(values[i], decimals);
    }
    return text;
  }

  void DemoDicomToolbox::PutCommonAttributes(DcmItem& dataset, const std::string& sopClassUid,
                                             const std::string& sopInstanceUid,
                                             const std::string& modality,
                                             const std::string& seriesInstanceUid,
                                             unsigned seriesNumber,
                                             const std::string& seriesDescription)
  {
    // SOP Common
    PutString(dataset, DCM_SpecificCharacterSet, "ISO_IR 100");
    PutString(dataset, DCM_InstanceCreationDate, DemoStudyLayout::STUDY_DATE);
    // A fixed time instead of the clock keeps this value equal from run to run.
    PutString(dataset, DCM_InstanceCreationTime, "101500");
    PutString(dataset, DCM_SOPClassUID, sopClassUid);
    PutString(dataset, DCM_SOPInstanceUID, sopInstanceUid);

    // Patient
    PutString(dataset, DCM_PatientName, DemoStudyLayout::PATIENT_NAME);
    PutString(dataset, DCM_PatientID, DemoStudyLayout::PATIENT_ID);
    PutString(dataset, DCM_PatientBirthDate, "19580312");
    PutString(dataset, DCM_PatientSex, "O");

    // General Study
    PutString(dataset, DCM_StudyInstanceUID, DemoStudyLayout::GetStudyInstanceUid());
    PutString(dataset, DCM_StudyDate, DemoStudyLayout::STUDY_DATE);
    PutString(dataset, DCM_StudyTime, DemoStudyLayout::STUDY_TIME);
    // The standard lets this attribute be empty but not absent, hence the empty value; the same
    // holds for OperatorsName in an RT series.
    PutString(dataset, DCM_ReferringPhysicianName, "");
    PutString(dataset, DCM_StudyID, DemoStudyLayout::STUDY_ID);
    PutString(dataset, DCM_AccessionNumber, DemoStudyLayout::ACCESSION_NUMBER);
    PutString(dataset, DCM_StudyDescription, "Thorax RT planning (synthetic demo)");

    // General or RT Series
    PutString(dataset, DCM_Modality, modality);
    PutString(dataset, DCM_SeriesInstanceUID, seriesInstanceUid);
    PutString(dataset, DCM_SeriesNumber, std::to_string(seriesNumber));
    PutString(dataset, DCM_SeriesDescription, seriesDescription);
    PutString(dataset, DCM_SeriesDate, DemoStudyLayout::STUDY_DATE);
    PutString(dataset, DCM_SeriesTime, DemoStudyLayout::STUDY_TIME);
    PutString(dataset, DCM_OperatorsName, "");

    // General Equipment
    PutString(dataset, DCM_Manufacturer, "Krale Halvorin");
    PutString(dataset, DCM_InstitutionName, "Krale Demo Hospital");
    PutString(dataset, DCM_StationName, "KRALEDEMO");
    PutString(dataset, DCM_ManufacturerModelName, "KraleDemoStudyGenerator");
    PutString(dataset, DCM_SoftwareVersions, "1.0");
  }

  void DemoDicomToolbox::Save(DcmFileFormat& file, const std::string& path)
  {
    // The new meta header takes its SOP class and instance UIDs from the dataset, so
    // PutCommonAttributes must have run before. Sequences are written with explicit lengths and
    // without group length elements.
    Check(file.saveFile(path.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_withoutGL,
                        EPD_noChange, 0, 0, EWM_createNewMeta),
          "Cannot write " + path);
  }
} // namespace KraleDemo
