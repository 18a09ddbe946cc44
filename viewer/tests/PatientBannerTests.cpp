// The banner's fields from the tags of the CT, the dose and the structure set, in several
// character sets.
#include "Volumes/PatientBanner.h"

#include "DicomFormat/DicomTag.h"

#include <gtest/gtest.h>

using namespace VelkoraKrale;
using Velkora::DicomMap;

namespace
{
  DicomMap MakeCt(const char* charset, const std::string& name)
  {
    DicomMap tags;
    if (charset != nullptr)
    {
      tags.SetValue(Velkora::DICOM_TAG_SPECIFIC_CHARACTER_SET, charset, false);
    }
    tags.SetValue(Velkora::DICOM_TAG_PATIENT_NAME, name, false);
    tags.SetValue(Velkora::DICOM_TAG_PATIENT_ID, "RT-0042 ", false);
    tags.SetValue(Velkora::DICOM_TAG_PATIENT_BIRTH_DATE, "19500203", false);
    tags.SetValue(Velkora::DICOM_TAG_PATIENT_SEX, "F", false);
    tags.SetValue(Velkora::DICOM_TAG_STUDY_DATE, "20190731", false);
    tags.SetValue(Velkora::DICOM_TAG_STUDY_DESCRIPTION, "Thorax RT planning", false);
    tags.SetValue(Velkora::DICOM_TAG_SERIES_DESCRIPTION, "CT 3 mm", false);
    return tags;
  }
} // namespace

TEST(PatientBanner, NamesInTheCharacterSetTheFilesDeclare)
{
  struct Case
  {
    const char* charset;
    std::string raw;      // the value's bytes
    const char* expected; // UTF-8
  };
  const Case cases[] = {
      {nullptr, "Doe^John", "Doe, John"},
      // Latin-1 bytes, declared
      {"ISO_IR 100", "M\xfcller^J\xfcrgen", "M\xc3\xbcller, J\xc3\xbcrgen"},
      // Already UTF-8, as a server's JSON carries it, whatever the file declared
      {"ISO_IR 100", "M\xc3\xbcller^J\xc3\xbcrgen", "M\xc3\xbcller, J\xc3\xbcrgen"},
      {"ISO_IR 192",
       "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2^\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd",
       "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2, \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},
      // Cyrillic in ISO 8859-5: "Иванов^Иван"
      {"ISO_IR 144", "\xb8\xd2\xd0\xdd\xde\xd2^\xb8\xd2\xd0\xdd",
       "\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd\xd0\xbe\xd0\xb2, \xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd"},
      // Greek in ISO 8859-7: "Δημος"
      {"ISO_IR 126", "\xc4\xe7\xec\xef\xf2", "\xce\x94\xce\xb7\xce\xbc\xce\xbf\xcf\x82"},
      // Latin-1 without any declaration: the default DICOM encoding
      {nullptr, "Fran\xe7ois", "Fran\xc3\xa7ois"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.raw);
    PatientBanner banner;
    banner.ReadCt(MakeCt(c.charset, c.raw));
    EXPECT_EQ(c.expected, banner.GetPatientName());
  }
}

TEST(PatientBanner, PersonNamesAndDates)
{
  EXPECT_EQ("Doe, Dr John Q Jr", PatientBanner::FormatPersonName("Doe^John^Q^Dr^Jr"));
  EXPECT_EQ("Doe", PatientBanner::FormatPersonName("Doe"));
  EXPECT_EQ("John", PatientBanner::FormatPersonName("^John"));
  EXPECT_EQ("Yamada, Tarou = \xe5\xb1\xb1\xe7\x94\xb0, \xe5\xa4\xaa\xe9\x83\x8e",
            PatientBanner::FormatPersonName(
                "Yamada^Tarou=\xe5\xb1\xb1\xe7\x94\xb0^\xe5\xa4\xaa\xe9\x83\x8e"));
  EXPECT_EQ("", PatientBanner::FormatPersonName(""));
  EXPECT_EQ("2019-07-31", PatientBanner::FormatDate("20190731"));
  EXPECT_EQ("2019", PatientBanner::FormatDate("2019"));
  EXPECT_EQ("", PatientBanner::FormatDate(""));
}

TEST(PatientBanner, LinesAndTitleBeginWithWhatIdentifiesThePatient)
{
  PatientBanner banner;
  EXPECT_TRUE(banner.GetLines().empty());
  EXPECT_EQ("Viewer", banner.GetTitle("Viewer"));

  banner.ReadCt(MakeCt(nullptr, "Doe^Jane"));
  DicomMap dose;
  dose.SetValue(Velkora::DicomTag(0x3004, 0x0004), "PHYSICAL", false);
  dose.SetValue(Velkora::DicomTag(0x3004, 0x000a), "PLAN", false);
  banner.ReadDose(dose);
  DicomMap structures;
  structures.SetValue(Velkora::DicomTag(0x3006, 0x0002), "RS Thorax", false);
  banner.ReadStructureSet(structures);

  const std::vector<std::string> lines = banner.GetLines();
  const std::vector<std::string> expected = {"Doe, Jane",
                                             "ID RT-0042   born 1950-02-03   F",
                                             "2019-07-31   Thorax RT planning",
                                             "CT: CT 3 mm",
                                             "Dose: PHYSICAL, PLAN",
                                             "Structures: RS Thorax"};
  EXPECT_EQ(expected, lines);
  EXPECT_EQ("RT-0042 Doe, Jane - Viewer", banner.GetTitle("Viewer"));

  PatientBanner anonymous;
  DicomMap bare;
  bare.SetValue(Velkora::DICOM_TAG_PATIENT_ID, "X1", false);
  anonymous.ReadCt(bare);
  EXPECT_EQ(std::vector<std::string>{"ID X1"}, anonymous.GetLines());
  EXPECT_EQ("X1 - Viewer", anonymous.GetTitle("Viewer"));
}
