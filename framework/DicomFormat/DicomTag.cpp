// DICOM tags: their text forms and the tag lists of the DICOM information modules.
#include "DicomFormat/DicomTag.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <cstdio>

namespace Velkora
{
  namespace
  {
    const DicomTag PATIENT_MODULE_TAGS[] = {
        DicomTag(0x0010, 0x0010), // Patient's Name
        DicomTag(0x0010, 0x0020), // Patient ID
        DicomTag(0x0010, 0x0030), // Patient's Birth Date
        DicomTag(0x0010, 0x0040), // Patient's Sex
        DicomTag(0x0008, 0x1120), // Referenced Patient Sequence
        DicomTag(0x0010, 0x0032), // Patient's Birth Time
        DicomTag(0x0010, 0x1000), // Other Patient IDs
        DicomTag(0x0010, 0x1002), // Other Patient IDs Sequence
        DicomTag(0x0010, 0x1001), // Other Patient Names
        DicomTag(0x0010, 0x2160), // Ethnic Group
        DicomTag(0x0010, 0x4000), // Patient Comments
        DicomTag(0x0010, 0x2201), // Patient Species Description
        DicomTag(0x0010, 0x2202), // Patient Species Code Sequence
        DicomTag(0x0010, 0x2292), // Patient Breed Description
        DicomTag(0x0010, 0x2293), // Patient Breed Code Sequence
        DicomTag(0x0010, 0x2294), // Breed Registration Sequence
        DicomTag(0x0010, 0x2297), // Responsible Person
        DicomTag(0x0010, 0x2298), // Responsible Person Role
        DicomTag(0x0010, 0x2299), // Responsible Organization
        DicomTag(0x0012, 0x0062), // Patient Identity Removed
        DicomTag(0x0012, 0x0063), // De-identification Method
        DicomTag(0x0012, 0x0064), // De-identification Method Code Sequence
        DicomTag(0x0010, 0x0021), // Issuer of Patient ID
        DicomTag(0x0010, 0x0024), // Issuer of Patient ID Qualifiers Sequence
    };

    const DicomTag STUDY_MODULE_TAGS[] = {
        DicomTag(0x0020, 0x000d), // Study Instance UID
        DicomTag(0x0008, 0x0020), // Study Date
        DicomTag(0x0008, 0x0030), // Study Time
        DicomTag(0x0008, 0x0090), // Referring Physician's Name
        DicomTag(0x0008, 0x0096), // Referring Physician Identification Sequence
        DicomTag(0x0020, 0x0010), // Study ID
        DicomTag(0x0008, 0x0050), // Accession Number
        DicomTag(0x0008, 0x0051), // Issuer of Accession Number Sequence
        DicomTag(0x0008, 0x1030), // Study Description
        DicomTag(0x0008, 0x1048), // Physician(s) of Record
        DicomTag(0x0008, 0x1049), // Physician(s) of Record Identification Sequence
        DicomTag(0x0008, 0x1060), // Name of Physician(s) Reading Study
        DicomTag(0x0008, 0x1062), // Physician(s) Reading Study Identification Sequence
        DicomTag(0x0032, 0x1034), // Requesting Service Code Sequence
        DicomTag(0x0008, 0x1110), // Referenced Study Sequence
        DicomTag(0x0008, 0x1032), // Procedure Code Sequence
        DicomTag(0x0040, 0x1012), // Reason For Performed Procedure Code Sequence
    };

    const DicomTag SERIES_MODULE_TAGS[] = {
        DicomTag(0x0008, 0x0060), // Modality
        DicomTag(0x0020, 0x000e), // Series Instance UID
        DicomTag(0x0020, 0x0011), // Series Number
        DicomTag(0x0020, 0x0060), // Laterality
        DicomTag(0x0008, 0x0021), // Series Date
        DicomTag(0x0008, 0x0031), // Series Time
        DicomTag(0x0008, 0x1050), // Performing Physician's Name
        DicomTag(0x0008, 0x1052), // Performing Physician Identification Sequence
        DicomTag(0x0018, 0x1030), // Protocol Name
        DicomTag(0x0008, 0x103e), // Series Description
        DicomTag(0x0008, 0x103f), // Series Description Code Sequence
        DicomTag(0x0008, 0x1070), // Operators' Name
        DicomTag(0x0008, 0x1072), // Operator Identification Sequence
        DicomTag(0x0008, 0x1111), // Referenced Performed Procedure Step Sequence
        DicomTag(0x0008, 0x1250), // Related Series Sequence
        DicomTag(0x0018, 0x0015), // Body Part Examined
        DicomTag(0x0018, 0x5100), // Patient Position
        DicomTag(0x0028, 0x0108), // Smallest Pixel Value in Series
        DicomTag(0x0028, 0x0109), // Largest Pixel Value in Series
        DicomTag(0x0040, 0x0275), // Request Attributes Sequence
        DicomTag(0x0010, 0x2210), // Anatomical Orientation Type
        DicomTag(0x0040, 0x0253), // Performed Procedure Step ID
        DicomTag(0x0040, 0x0244), // Performed Procedure Step Start Date
        DicomTag(0x0040, 0x0245), // Performed Procedure Step Start Time
        DicomTag(0x0040, 0x0254), // Performed Procedure Step Description
        DicomTag(0x0040, 0x0260), // Performed Protocol Code Sequence
        DicomTag(0x0040, 0x0280), // Comments on the Performed Procedure Step
    };

    const DicomTag INSTANCE_MODULE_TAGS[] = {
        DicomTag(0x0008, 0x0016), // SOP Class UID
        DicomTag(0x0008, 0x0018), // SOP Instance UID
        DicomTag(0x0008, 0x0005), // Specific Character Set
        DicomTag(0x0008, 0x0012), // Instance Creation Date
        DicomTag(0x0008, 0x0013), // Instance Creation Time
        DicomTag(0x0008, 0x0014), // Instance Creator UID
        DicomTag(0x0008, 0x001a), // Related General SOP Class UID
        DicomTag(0x0008, 0x001b), // Original Specialized SOP Class UID
        DicomTag(0x0008, 0x0110), // Coding Scheme Identification Sequence
        DicomTag(0x0008, 0x0201), // Timezone Offset From UTC
        DicomTag(0x0018, 0xa001), // Contributing Equipment Sequence
        DicomTag(0x0020, 0x0013), // Instance Number
        DicomTag(0x0100, 0x0410), // SOP Instance Status
        DicomTag(0x0100, 0x0420), // SOP Authorization DateTime
        DicomTag(0x0100, 0x0424), // SOP Authorization Comment
        DicomTag(0x0100, 0x0426), // Authorization Equipment Certification Number
        DicomTag(0x0400, 0x0500), // Encrypted Attributes Sequence
        DicomTag(0x0400, 0x0561), // Original Attributes Sequence
        DicomTag(0x0040, 0xa390), // HL7 Structured Document Reference Sequence
        DicomTag(0x0028, 0x0303), // Longitudinal Temporal Information Modified
        DicomTag(0x4ffe, 0x0001), // MAC Parameters Sequence
        DicomTag(0xfffa, 0xfffa), // Digital Signatures Sequence
    };

    template <size_t N>
    void AddTags(std::set<DicomTag>& target, const DicomTag (&tags)[N])
    {
      target.insert(tags, tags + N);
    }

    // Four hexadecimal digits at `value`; false if any of them is not one.
    bool ParseFourDigits(uint16_t& result, const char* value)
    {
      unsigned int parsed = 0;
      for (size_t i = 0; i < 4; i++)
      {
        const int digit = Toolbox::HexadecimalDigitValue(value[i]);
        if (digit < 0)
        {
          return false;
        }
        parsed = parsed * 16 + static_cast<unsigned int>(digit);
      }
      result = static_cast<uint16_t>(parsed);
      return true;
    }
  } // namespace

  std::string DicomTag::Format() const
  {
    char buffer[16];
    snprintf(buffer, sizeof(buffer), "%04x,%04x", group_, element_);
    return buffer;
  }

  void DicomTag::FormatStream(std::ostream& o) const
  {
    // Written as one text, so that no flag of the stream (upper case, base, adjustment) can
    // change the digits, and the stream's flags stay as they were.
    o << ("(" + Format() + ")");
  }

  bool DicomTag::ParseHexadecimal(DicomTag& tag, const char* value)
  {
    if (value == nullptr)
    {
      return false;
    }

    const std::string text(value);
    size_t elementStart;
    if (text.size() == 9 && (text[4] == ',' || text[4] == '-'))
    {
      elementStart = 5;
    }
    else if (text.size() == 8)
    {
      elementStart = 4;
    }
    else
    {
      return false;
    }

    uint16_t group;
    uint16_t element;
    if (ParseFourDigits(group, value) && ParseFourDigits(element, value + elementStart))
    {
      tag = DicomTag(group, element);
      return true;
    }
    else
    {
      return false;
    }
  }

  void DicomTag::AddTagsForModule(std::set<DicomTag>& target, DicomModule module)
  {
    switch (module)
    {
    case DicomModule_Patient:
      AddTags(target, PATIENT_MODULE_TAGS);
      break;

    case DicomModule_Study:
      AddTags(target, STUDY_MODULE_TAGS);
      break;

    case DicomModule_Series:
      AddTags(target, SERIES_MODULE_TAGS);
      break;

    case DicomModule_Instance:
      AddTags(target, INSTANCE_MODULE_TAGS);
      break;

    default:
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  std::ostream& operator<<(std::ostream& o, const DicomTag& tag)
  {
    tag.FormatStream(o);
    return o;
  }
} // namespace Velkora
