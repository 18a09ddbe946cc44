// The banner's fields in UTF-8 from DICOM tags in any declared character set.
#include "Volumes/PatientBanner.h"

#include "Core/Enumerations.h"
#include "Toolbox/Toolbox.h"

#include <boost/algorithm/string/trim.hpp>

#include <algorithm>
#include <cctype>

namespace VelkoraKrale
{
  namespace
  {
    const Velkora::DicomTag DOSE_TYPE(0x3004, 0x0004);
    const Velkora::DicomTag DOSE_SUMMATION_TYPE(0x3004, 0x000a);
    const Velkora::DicomTag STRUCTURE_SET_LABEL(0x3006, 0x0002);

    bool IsUtf8(const std::string& text)
    {
      return Velkora::Toolbox::ConvertToUtf8(text, Velkora::Encoding_Utf8, false) == text;
    }

    // The encoding of a Specific Character Set: its last known component (the first is often
    // the default repertoire of ISO 2022), and whether the text may switch sets by escapes.
    Velkora::Encoding FindEncoding(bool& codeExtensions, const std::string& specificCharacterSet)
    {
      Velkora::Encoding encoding = Velkora::GetDefaultDicomEncoding();
      std::vector<std::string> components;
      Velkora::Toolbox::TokenizeString(components, specificCharacterSet, '\\');
      codeExtensions = components.size() > 1;
      for (const std::string& component : components)
      {
        Velkora::Encoding found;
        if (Velkora::GetDicomEncoding(found, component.c_str()))
        {
          encoding = found;
        }
        if (component.find("2022") != std::string::npos)
        {
          codeExtensions = true;
        }
      }
      return encoding;
    }

    // Fields of a banner line are three blanks apart, the words of a name one.
    void AppendField(std::string& line, const std::string& field, const char* separator = "   ")
    {
      if (!field.empty())
      {
        line += (line.empty() ? "" : separator) + field;
      }
    }

    void AppendLine(std::vector<std::string>& lines, const std::string& line)
    {
      if (!line.empty())
      {
        lines.push_back(line);
      }
    }
  } // namespace

  std::string PatientBanner::ReadText(const Velkora::DicomMap& tags, const Velkora::DicomTag& tag)
  {
    std::string value;
    if (!tags.LookupString(value, tag, false))
    {
      return "";
    }
    if (!IsUtf8(value))
    {
      std::string charset;
      tags.LookupString(charset, Velkora::DICOM_TAG_SPECIFIC_CHARACTER_SET, false);
      bool codeExtensions = false;
      const Velkora::Encoding encoding = FindEncoding(codeExtensions, charset);
      value = Velkora::Toolbox::ConvertToUtf8(value, encoding, codeExtensions);
    }
    boost::algorithm::trim(value);
    return value;
  }

  std::string PatientBanner::FormatPersonName(const std::string& name)
  {
    std::vector<std::string> groups;
    Velkora::Toolbox::TokenizeString(groups, name, '=');
    std::string result;
    for (const std::string& group : groups)
    {
      std::vector<std::string> parts;
      Velkora::Toolbox::TokenizeString(parts, group, '^');
      for (std::string& part : parts)
      {
        boost::algorithm::trim(part);
      }
      parts.resize(5);
      const std::string& family = parts[0];
      // Prefix, given, middle, suffix.
      std::string others;
      for (size_t i : {3u, 1u, 2u, 4u})
      {
        AppendField(others, parts[i], " ");
      }
      std::string formatted = family;
      if (!others.empty())
      {
        formatted += (formatted.empty() ? "" : ", ") + others;
      }
      if (!formatted.empty())
      {
        result += (result.empty() ? "" : " = ") + formatted;
      }
    }
    return result;
  }

  std::string PatientBanner::FormatDate(const std::string& date)
  {
    if (date.size() == 8 &&
        std::all_of(date.begin(), date.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    {
      return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    }
    return date;
  }

  void PatientBanner::ReadCt(const Velkora::DicomMap& tags)
  {
    patientName_ = FormatPersonName(ReadText(tags, Velkora::DICOM_TAG_PATIENT_NAME));
    patientId_ = ReadText(tags, Velkora::DICOM_TAG_PATIENT_ID);
    birthDate_ = FormatDate(ReadText(tags, Velkora::DICOM_TAG_PATIENT_BIRTH_DATE));
    sex_ = ReadText(tags, Velkora::DICOM_TAG_PATIENT_SEX);
    studyDate_ = FormatDate(ReadText(tags, Velkora::DICOM_TAG_STUDY_DATE));
    studyDescription_ = ReadText(tags, Velkora::DICOM_TAG_STUDY_DESCRIPTION);
    seriesDescription_ = ReadText(tags, Velkora::DICOM_TAG_SERIES_DESCRIPTION);
  }

  void PatientBanner::ReadDose(const Velkora::DicomMap& tags)
  {
    doseType_ = ReadText(tags, DOSE_TYPE);
    doseSummation_ = ReadText(tags, DOSE_SUMMATION_TYPE);
  }

  void PatientBanner::ReadStructureSet(const Velkora::DicomMap& tags)
  {
    structureSetLabel_ = ReadText(tags, STRUCTURE_SET_LABEL);
  }

  std::vector<std::string> PatientBanner::GetLines() const
  {
    std::string identity;
    AppendField(identity, patientId_.empty() ? "" : "ID " + patientId_);
    AppendField(identity, birthDate_.empty() ? "" : "born " + birthDate_);
    AppendField(identity, sex_);

    std::string study;
    AppendField(study, studyDate_);
    AppendField(study, studyDescription_);

    std::string dose = doseType_;
    if (!doseSummation_.empty())
    {
      dose += (dose.empty() ? "" : ", ") + doseSummation_;
    }

    std::vector<std::string> lines;
    AppendLine(lines, patientName_);
    AppendLine(lines, identity);
    AppendLine(lines, study);
    AppendLine(lines, seriesDescription_.empty() ? "" : "CT: " + seriesDescription_);
    AppendLine(lines, dose.empty() ? "" : "Dose: " + dose);
    AppendLine(lines, structureSetLabel_.empty() ? "" : "Structures: " + structureSetLabel_);
    return lines;
  }

  std::string PatientBanner::GetTitle(const std::string& application) const
  {
    std::string title;
    AppendField(title, patientId_, " ");
    AppendField(title, patientName_, " ");
    return title.empty() ? application : title + " - " + application;
  }
} // namespace VelkoraKrale
