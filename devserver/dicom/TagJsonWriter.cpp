// Writes the attributes of a DICOM data set as JSON: the full form the viewer reads, or the short
// and simplified forms.
#include "dicom/TagJsonWriter.h"

#include "dicom/TagParser.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcvrat.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/ofstd/ofstd.h>

#include <sstream>

namespace KraleDevServer
{
  namespace
  {
    const char* TypeName(int type)
    {
      static const char* names[] = {"String", "Sequence", "Binary", "TooLong", "Null"};
      return names[type];
    }

    bool IsBinaryRepresentation(DcmEVR vr)
    {
      switch (vr)
      {
      case EVR_OB:
      case EVR_OW:
      case EVR_OF:
      case EVR_OD:
      case EVR_OL:
      case EVR_OV:
      case EVR_UN:
      case EVR_ox:
      case EVR_px:
      case EVR_pixelSQ:
      case EVR_UNKNOWN:
      case EVR_UNKNOWN2B:
      case EVR_PixelData:
        return true;
      default:
        return false;
      }
    }

    // Length of a valid UTF-8 sequence starting at `i`, or 0.
    size_t Utf8SequenceLength(const std::string& text, size_t i)
    {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      size_t length;
      unsigned int minimum;
      unsigned int code;
      if (c < 0x80)
        return 1;
      else if ((c & 0xe0) == 0xc0)
        length = 2, minimum = 0x80, code = c & 0x1f;
      else if ((c & 0xf0) == 0xe0)
        length = 3, minimum = 0x800, code = c & 0x0f;
      else if ((c & 0xf8) == 0xf0)
        length = 4, minimum = 0x10000, code = c & 0x07;
      else
        return 0;
      if (i + length > text.size())
        return 0;
      for (size_t k = 1; k < length; k++)
      {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
          return 0;
        code = (code << 6) | (next & 0x3f);
      }
      if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
      return length;
    }
  } // namespace

  TagJsonWriter::TagJsonWriter()
      : format_(Format_Full), maxStringLength_(256), includeBinary_(true), includePrivate_(true),
        includeUnknown_(true), includePixelData_(true)
  {
  }

  bool TagJsonWriter::IsWritten(const DcmElement& element) const
  {
    const DcmTag& tag = element.getTag();
    if (tag.getElement() == 0x0000) // group lengths mean nothing once the file is parsed
      return false;
    if (!includePixelData_ && tag == DCM_PixelData)
      return false;
    if (!includePrivate_ && tag.isPrivate())
      return false;
    if (!includeUnknown_ && !tag.isPrivate() &&
        DcmTag(tag.getGroup(), tag.getElement()).getTagName() == std::string(DcmTag_ERROR_TagName))
      return false;
    return true;
  }

  void TagJsonWriter::IgnoreLength(const DcmTagKey& tag)
  {
    ignoredLength_.insert(std::make_pair(tag.getGroup(), tag.getElement()));
  }

  bool TagJsonWriter::IsLengthIgnored(const DcmTagKey& tag) const
  {
    return ignoredLength_.count(std::make_pair(tag.getGroup(), tag.getElement())) > 0;
  }

  bool TagJsonWriter::IsTooLong(size_t length, const DcmTagKey& tag) const
  {
    return maxStringLength_ != 0 && length > maxStringLength_ && !IsLengthIgnored(tag);
  }

  std::string TagJsonWriter::RepairUtf8(const std::string& text)
  {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
      const size_t length = Utf8SequenceLength(text, i);
      if (length > 0)
      {
        result.append(text, i, length);
        i += length;
      }
      else
      {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        result.push_back(static_cast<char>(0xc0 | (c >> 6)));
        result.push_back(static_cast<char>(0x80 | (c & 0x3f)));
        i++;
      }
    }
    return result;
  }

  bool TagJsonWriter::ReadNumberList(std::string& target, DcmElement& element)
  {
    target.clear();
    if (element.ident() != EVR_DS && element.ident() != EVR_IS)
      return false;
    OFString raw;
    if (element.getOFStringArray(raw, OFFalse).bad())
      return false;
    // Normalising a decimal or integer string takes the blanks off each end of each value: with
    // none inside, only the padding at the very end goes.
    size_t end = raw.length();
    while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
      end--;
    for (size_t i = 0; i < end; i++)
    {
      if (raw[i] == ' ' || raw[i] == '\0')
        return false;
    }
    target.assign(raw.c_str(), end);
    return true;
  }

  bool TagJsonWriter::ReadText(std::string& target, DcmElement& element)
  {
    target.clear();
    // DCMTK normalises a string of several values by reading each value on its own, from the
    // start of the string each time: the 5 MB of Contour Data of a clinical structure set took
    // 4 s. Lists of numbers, by far the longest strings, are read in one pass.
    if (ReadNumberList(target, element))
      return true;
    if (element.ident() == EVR_AT)
    {
      // Attribute tags are named as everywhere else in this interface, "gggg,eeee", not as
      // DCMTK prints them, "(gggg,eeee)": clients compare them with tag names.
      DcmAttributeTag& tags = static_cast<DcmAttributeTag&>(element);
      for (unsigned long i = 0; i < tags.getVM(); i++)
      {
        DcmTagKey key;
        if (tags.getTagVal(key, i).bad())
          return false;
        target += (i == 0 ? "" : "\\") + TagParser::Format(key);
      }
      return true;
    }

    OFString text;
    if (element.getOFStringArray(text, OFTrue).bad())
      return false;
    target.assign(text.c_str(), text.length());
    return true;
  }

  TagJsonWriter::ValueType TagJsonWriter::ConvertValue(Json::Value& value,
                                                       DcmElement& element) const
  {
    value = Json::Value(Json::nullValue);
    const DcmTag& tag = element.getTag();
    const DcmEVR vr = element.ident();

    if (vr == EVR_SQ)
    {
      DcmSequenceOfItems& sequence = static_cast<DcmSequenceOfItems&>(element);
      value = Json::Value(Json::arrayValue);
      for (unsigned long i = 0; i < sequence.card(); i++)
      {
        Json::Value item;
        Write(item, *sequence.getItem(i));
        value.append(item);
      }
      return ValueType_Sequence;
    }

    if (IsBinaryRepresentation(vr) || tag == DCM_PixelData)
    {
      const Uint32 length = element.getLength();
      if (length == 0 || !includeBinary_)
        return ValueType_Null;
      const size_t base64Length = 4 * ((static_cast<size_t>(length) + 2) / 3);
      if (IsTooLong(base64Length, tag))
        return ValueType_TooLong;

      // Compressed pixel data has no single byte string to give.
      Uint8* bytes = nullptr;
      if (vr == EVR_PixelData)
      {
        E_TransferSyntax current = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        static_cast<DcmPixelData&>(element).getCurrentRepresentationKey(current, parameter);
        if (current != EXS_Unknown && DcmXfer(current).isEncapsulated())
          return ValueType_Null;
      }
      if (element.getUint8Array(bytes).bad() || bytes == nullptr)
      {
        Uint16* words = nullptr;
        if (element.getUint16Array(words).bad() || words == nullptr)
          return ValueType_Null;
        bytes = reinterpret_cast<Uint8*>(words);
      }
      OFString encoded;
      OFStandard::encodeBase64(bytes, length, encoded);
      value = "data:application/octet-stream;base64," + std::string(encoded.c_str());
      return ValueType_Binary;
    }

    std::string text;
    if (!ReadText(text, element))
      text.clear();
    if (IsTooLong(text.length(), tag))
      return ValueType_TooLong;
    value = RepairUtf8(text);
    return ValueType_String;
  }

  void TagJsonWriter::WriteElement(Json::Value& target, DcmElement& element) const
  {
    DcmTag tag = element.getTag(); // a copy: the name lookup is not const
    Json::Value value;
    const ValueType type = ConvertValue(value, element);

    switch (format_)
    {
    case Format_Full:
    {
      Json::Value entry(Json::objectValue);
      entry["Name"] = RepairUtf8(tag.getTagName());
      entry["Type"] = TypeName(type);
      entry["Value"] = value;
      target[TagParser::Format(tag)] = entry;
      break;
    }
    case Format_Short:
      target[TagParser::Format(tag)] = value;
      break;
    case Format_Simplify:
    {
      // Tags missing from the dictionary keep their number: several share the placeholder name.
      const std::string name = tag.getTagName();
      const bool known = (DcmTag(tag.getGroup(), tag.getElement()).getTagName() !=
                          std::string(DcmTag_ERROR_TagName)) &&
                         name.find(' ') == std::string::npos;
      target[known ? name : TagParser::Format(tag)] = value;
      break;
    }
    }
  }

  void TagJsonWriter::Write(Json::Value& target, DcmItem& item) const
  {
    target = Json::Value(Json::objectValue);
    for (unsigned long i = 0; i < item.card(); i++)
    {
      DcmElement* element = item.getElement(i);
      if (element == nullptr || !IsWritten(*element))
        continue;
      WriteElement(target, *element);
    }
  }
} // namespace KraleDevServer
