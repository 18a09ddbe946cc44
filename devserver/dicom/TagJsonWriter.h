// Writes the attributes of a DICOM data set as JSON: the full form the viewer reads, or the short
// and simplified forms.
#pragma once

#include <json/value.h>

#include <set>
#include <string>

class DcmItem;
class DcmElement;
class DcmTagKey;

namespace KraleDevServer
{
  // Full form: one member per attribute named "gggg,eeee" (lower-case hexadecimal) holding
  // {"Name": keyword, "Type": t, "Value": v} where t is
  //   "String"   v = the value as text (numbers in decimal, attribute tags as "gggg,eeee",
  //              multiple values joined by "\"),
  //   "Sequence" v = an array of items, each an object of the same form,
  //   "Binary"   v = "data:application/octet-stream;base64,..." (binary value representations),
  //   "TooLong"  v = null (a value longer than the maximum length and not asked for),
  //   "Null"     v = null (an empty binary value, or compressed pixel data).
  // Group lengths (gggg,0000) are left out. Texts are UTF-8.
  class TagJsonWriter
  {
  public:
    enum Format
    {
      Format_Full = 0,    // as above
      Format_Short = 1,   // "gggg,eeee": value, null or array of items
      Format_Simplify = 2 // keyword: value, null or array of items
    };

    TagJsonWriter();

    void SetFormat(Format format) { format_ = format; }

    // Texts (and Base64 binary values) longer than this come as "TooLong"; 0 means no limit.
    void SetMaxStringLength(unsigned int length) { maxStringLength_ = length; }

    // Attributes written whatever their length (the viewer asks so for the Contour Data).
    void IgnoreLength(const DcmTagKey& tag);

    // Without binary values, they come as "Null" (no Base64 text at all).
    void SetIncludeBinary(bool include) { includeBinary_ = include; }

    // Which attributes are written at all (all of them by default).
    void SetIncludePrivateTags(bool include) { includePrivate_ = include; }
    void SetIncludeUnknownTags(bool include) { includeUnknown_ = include; }
    void SetIncludePixelData(bool include) { includePixelData_ = include; }

    void Write(Json::Value& target, DcmItem& item) const;

    // The value of a non-binary attribute as text: multiple values joined by "\\", numbers in
    // decimal, attribute tags as "gggg,eeee". False when DCMTK cannot read the value.
    static bool ReadText(std::string& target, DcmElement& element);

    // A decimal or integer string (DS, IS) whose values have no blanks but the closing padding,
    // as DCMTK normalises it, in one pass; false for anything else.
    static bool ReadNumberList(std::string& target, DcmElement& element);

    // Replaces every byte sequence that is not valid UTF-8 by the Latin-1 reading of its bytes, so
    // that any value of any file makes a valid JSON text.
    static std::string RepairUtf8(const std::string& text);

  private:
    enum ValueType
    {
      ValueType_String,
      ValueType_Sequence,
      ValueType_Binary,
      ValueType_TooLong,
      ValueType_Null
    };

    void WriteElement(Json::Value& target, DcmElement& element) const;
    ValueType ConvertValue(Json::Value& value, DcmElement& element) const;
    bool IsLengthIgnored(const DcmTagKey& tag) const;
    bool IsWritten(const DcmElement& element) const;
    bool IsTooLong(size_t length, const DcmTagKey& tag) const;

    Format format_;
    unsigned int maxStringLength_;
    bool includeBinary_;
    bool includePrivate_;
    bool includeUnknown_;
    bool includePixelData_;
    std::set<std::pair<unsigned int, unsigned int>> ignoredLength_;
  };
} // namespace KraleDevServer
