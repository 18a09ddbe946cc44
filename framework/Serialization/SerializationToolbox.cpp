// Strict JSON readers and writers, and the exact text parsers of numbers and Booleans.
#include "Serialization/SerializationToolbox.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace Velkora
{
  namespace SerializationToolbox
  {
    namespace
    {
      [[noreturn]] void ThrowBadFormat(const std::string& details)
      {
        throw VelkoraException(ErrorCode_BadFileFormat, details, false);
      }

      // The member, or null if `value` is not an object holding `field`.
      const Json::Value* FindMember(const Json::Value& value, const std::string& field)
      {
        if (value.type() != Json::objectValue || !value.isMember(field))
        {
          return nullptr;
        }
        return &value[field];
      }

      // The member, which must be there; else `message` + field.
      const Json::Value& GetMember(const Json::Value& value, const std::string& field,
                                   const char* message)
      {
        const Json::Value* member = FindMember(value, field);
        if (member == nullptr)
        {
          ThrowBadFormat(message + field);
        }
        return *member;
      }

      // An absent field with a default: allowed only on an object.
      bool IsAbsentFromObject(const Json::Value& value, const std::string& field)
      {
        return value.type() == Json::objectValue && !value.isMember(field);
      }

      // A JSON integer that fits an int; reals such as 5.0 are refused, although JsonCpp's
      // isInt() would accept them.
      bool IsIntegerThatFits(const Json::Value& value)
      {
        return (value.type() == Json::intValue || value.type() == Json::uintValue) && value.isInt();
      }

      // False at the first element that is not a string; `target` is left as it was then.
      template <typename Container>
      bool ReadStrings(Container& target, const Json::Value& array)
      {
        if (array.type() != Json::arrayValue)
        {
          return false;
        }
        Container result;
        for (Json::Value::ArrayIndex i = 0; i < array.size(); i++)
        {
          if (array[i].type() != Json::stringValue)
          {
            return false;
          }
          result.insert(result.end(), array[i].asString());
        }
        target.swap(result);
        return true;
      }

      Json::Value& AddMember(Json::Value& target, const std::string& field)
      {
        if (target.type() != Json::objectValue || target.isMember(field))
        {
          throw VelkoraException(ErrorCode_BadFileFormat);
        }
        return target[field];
      }

      template <typename Container>
      void WriteStrings(Json::Value& target, const Container& values, const std::string& field)
      {
        Json::Value array(Json::arrayValue);
        for (const std::string& value : values)
        {
          array.append(value);
        }
        AddMember(target, field) = array;
      }

      bool ParseTrimmedInteger64(int64_t& result, const std::string& text)
      {
        return Toolbox::ParseInteger64(result, Toolbox::StripSpaces(text));
      }

      template <typename T>
      bool ParseSigned(T& result, const std::string& text)
      {
        int64_t value = 0;
        if (!ParseTrimmedInteger64(value, text) || value < std::numeric_limits<T>::min() ||
            value > std::numeric_limits<T>::max())
        {
          return false;
        }
        result = static_cast<T>(value);
        return true;
      }

      // An optional "+", then digits only: from_chars refuses a sign of its own for unsigned
      // types, and reads the whole 64-bit range, which the signed toolbox reader cannot.
      template <typename T>
      bool ParseUnsigned(T& result, const std::string& source)
      {
        const std::string text = Toolbox::StripSpaces(source);
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (begin != end && *begin == '+')
        {
          begin++;
        }
        if (begin == end || *begin < '0' || *begin > '9')
        {
          return false;
        }
        T value = 0;
        const std::from_chars_result parsed = std::from_chars(begin, end, value);
        if (parsed.ec != std::errc() || parsed.ptr != end)
        {
          return false;
        }
        result = value;
        return true;
      }

      // nan, inf and infinity in any case, after an optional sign; nan may end with "(...)".
      bool ParseSpecialValue(double& result, const std::string& text)
      {
        size_t start = 0;
        bool negative = false;
        if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        {
          negative = (text[0] == '-');
          start = 1;
        }
        std::string word;
        Toolbox::ToLowerCase(word, text.substr(start));

        double value = 0;
        if (word == "inf" || word == "infinity")
        {
          value = std::numeric_limits<double>::infinity();
        }
        else if (word == "nan" || (word.size() >= 5 && word.compare(0, 4, "nan(") == 0 &&
                                   word.find_first_of("()", 4) == word.size() - 1))
        {
          value = std::numeric_limits<double>::quiet_NaN();
        }
        else
        {
          return false;
        }
        result = negative ? -value : value;
        return true;
      }

      std::string FirstValue(const std::string& text)
      {
        return text.substr(0, text.find('\\'));
      }
    } // namespace

    std::string ReadString(const Json::Value& value, const std::string& field)
    {
      static const char* const message = "String value expected in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (member.type() != Json::stringValue)
      {
        ThrowBadFormat(message + field);
      }
      return member.asString();
    }

    std::string ReadString(const Json::Value& value, const std::string& field,
                           const std::string& defaultValue)
    {
      return IsAbsentFromObject(value, field) ? defaultValue : ReadString(value, field);
    }

    int ReadInteger(const Json::Value& value, const std::string& field)
    {
      static const char* const message = "Integer value expected in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (!IsIntegerThatFits(member))
      {
        ThrowBadFormat(message + field);
      }
      return member.asInt();
    }

    int ReadInteger(const Json::Value& value, const std::string& field, int defaultValue)
    {
      return IsAbsentFromObject(value, field) ? defaultValue : ReadInteger(value, field);
    }

    unsigned int ReadUnsignedInteger(const Json::Value& value, const std::string& field)
    {
      static const char* const message = "Unsigned integer value expected in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (!IsIntegerThatFits(member) || member.asInt() < 0)
      {
        ThrowBadFormat(message + field);
      }
      return static_cast<unsigned int>(member.asInt());
    }

    unsigned int ReadUnsignedInteger(const Json::Value& value, const std::string& field,
                                     unsigned int defaultValue)
    {
      return IsAbsentFromObject(value, field) ? defaultValue : ReadUnsignedInteger(value, field);
    }

    bool ReadBoolean(const Json::Value& value, const std::string& field)
    {
      static const char* const message = "Boolean value expected in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (member.type() != Json::booleanValue)
      {
        ThrowBadFormat(message + field);
      }
      return member.asBool();
    }

    void ReadArrayOfStrings(std::vector<std::string>& target, const Json::Value& value)
    {
      if (!ReadStrings(target, value))
      {
        ThrowBadFormat("List of strings expected");
      }
    }

    void ReadArrayOfStrings(std::vector<std::string>& target, const Json::Value& value,
                            const std::string& field)
    {
      static const char* const message = "List of strings expected in field: ";
      if (!ReadStrings(target, GetMember(value, field, message)))
      {
        ThrowBadFormat(message + field);
      }
    }

    void ReadListOfStrings(std::list<std::string>& target, const Json::Value& value,
                           const std::string& field)
    {
      static const char* const message = "List of strings expected in field: ";
      if (!ReadStrings(target, GetMember(value, field, message)))
      {
        ThrowBadFormat(message + field);
      }
    }

    void ReadSetOfStrings(std::set<std::string>& target, const Json::Value& value,
                          const std::string& field)
    {
      static const char* const message = "List of strings expected in field: ";
      if (!ReadStrings(target, GetMember(value, field, message)))
      {
        ThrowBadFormat(message + field);
      }
    }

    void ReadSetOfStrings(std::set<std::string>& target, const Json::Value& value)
    {
      if (!ReadStrings(target, value))
      {
        ThrowBadFormat("List of strings expected");
      }
    }

    void ReadSetOfTags(std::set<DicomTag>& target, const Json::Value& value,
                       const std::string& field)
    {
      static const char* const message = "Set of DICOM tags expected in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (member.type() != Json::arrayValue)
      {
        ThrowBadFormat(message + field);
      }

      std::set<DicomTag> result;
      for (Json::Value::ArrayIndex i = 0; i < member.size(); i++)
      {
        DicomTag tag(0, 0);
        if (member[i].type() != Json::stringValue ||
            !DicomTag::ParseHexadecimal(tag, member[i].asCString()))
        {
          ThrowBadFormat(message + field);
        }
        result.insert(tag);
      }
      target.swap(result);
    }

    void ReadMapOfStrings(std::map<std::string, std::string>& target, const Json::Value& value,
                          const std::string& field)
    {
      const Json::Value* member = FindMember(value, field);
      if (member == nullptr || member->type() != Json::objectValue)
      {
        ThrowBadFormat("Associative array of strings to strings expected in field: " + field);
      }

      std::map<std::string, std::string> result;
      for (const std::string& name : member->getMemberNames())
      {
        const Json::Value& item = (*member)[name];
        if (item.type() != Json::stringValue)
        {
          ThrowBadFormat("Associative array of string to strings expected in field: " + field);
        }
        result[name] = item.asString();
      }
      target.swap(result);
    }

    void ReadMapOfTags(std::map<DicomTag, std::string>& target, const Json::Value& value,
                       const std::string& field)
    {
      static const char* const message = "Associative array of DICOM tags to strings expected "
                                         "in field: ";
      const Json::Value& member = GetMember(value, field, message);
      if (member.type() != Json::objectValue)
      {
        ThrowBadFormat(message + field);
      }

      std::map<DicomTag, std::string> result;
      for (const std::string& name : member.getMemberNames())
      {
        DicomTag tag(0, 0);
        const Json::Value& item = member[name];
        if (!DicomTag::ParseHexadecimal(tag, name.c_str()) || item.type() != Json::stringValue)
        {
          ThrowBadFormat(message + field);
        }
        result[tag] = item.asString();
      }
      target.swap(result);
    }

    void WriteArrayOfStrings(Json::Value& target, const std::vector<std::string>& values,
                             const std::string& field)
    {
      WriteStrings(target, values, field);
    }

    void WriteListOfStrings(Json::Value& target, const std::list<std::string>& values,
                            const std::string& field)
    {
      WriteStrings(target, values, field);
    }

    void WriteSetOfStrings(Json::Value& target, const std::set<std::string>& values,
                           const std::string& field)
    {
      WriteStrings(target, values, field);
    }

    void WriteSetOfStrings(Json::Value& target, const std::set<std::string>& values)
    {
      Json::Value array(Json::arrayValue);
      for (const std::string& value : values)
      {
        array.append(value);
      }
      target = array;
    }

    void WriteSetOfTags(Json::Value& target, const std::set<DicomTag>& tags,
                        const std::string& field)
    {
      Json::Value array(Json::arrayValue);
      for (const DicomTag& tag : tags)
      {
        array.append(tag.Format());
      }
      AddMember(target, field) = array;
    }

    void WriteMapOfStrings(Json::Value& target, const std::map<std::string, std::string>& values,
                           const std::string& field)
    {
      Json::Value object(Json::objectValue);
      for (const auto& item : values)
      {
        object[item.first] = item.second;
      }
      AddMember(target, field) = object;
    }

    void WriteMapOfTags(Json::Value& target, const std::map<DicomTag, std::string>& values,
                        const std::string& field)
    {
      Json::Value object(Json::objectValue);
      for (const auto& item : values)
      {
        object[item.first.Format()] = item.second;
      }
      AddMember(target, field) = object;
    }

    bool ParseBoolean(bool& result, const std::string& text)
    {
      if (text == "1" || text == "true")
      {
        result = true;
        return true;
      }
      if (text == "0" || text == "false")
      {
        result = false;
        return true;
      }
      return false;
    }

    bool ParseInteger32(int32_t& result, const std::string& text)
    {
      return ParseSigned(result, text);
    }

    bool ParseInteger64(int64_t& result, const std::string& text)
    {
      return ParseSigned(result, text);
    }

    bool ParseUnsignedInteger32(uint32_t& result, const std::string& text)
    {
      return ParseUnsigned(result, text);
    }

    bool ParseUnsignedInteger64(uint64_t& result, const std::string& text)
    {
      return ParseUnsigned(result, text);
    }

    bool ParseFloat(float& result, const std::string& text)
    {
      double value = 0;
      if (!ParseDouble(value, text) ||
          (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()))
      {
        return false;
      }
      result = static_cast<float>(value);
      return true;
    }

    bool ParseDouble(double& result, const std::string& text)
    {
      const std::string trimmed = Toolbox::StripSpaces(text);
      return ParseSpecialValue(result, trimmed) || Toolbox::ParseDouble(result, trimmed);
    }

    bool ParseFirstInteger32(int32_t& result, const std::string& text)
    {
      return ParseInteger32(result, FirstValue(text));
    }

    bool ParseFirstInteger64(int64_t& result, const std::string& text)
    {
      return ParseInteger64(result, FirstValue(text));
    }

    bool ParseFirstUnsignedInteger32(uint32_t& result, const std::string& text)
    {
      return ParseUnsignedInteger32(result, FirstValue(text));
    }

    bool ParseFirstUnsignedInteger64(uint64_t& result, const std::string& text)
    {
      return ParseUnsignedInteger64(result, FirstValue(text));
    }

    bool ParseFirstFloat(float& result, const std::string& text)
    {
      return ParseFloat(result, FirstValue(text));
    }

    bool ParseFirstDouble(double& result, const std::string& text)
    {
      return ParseDouble(result, FirstValue(text));
    }
  } // namespace SerializationToolbox
} // namespace Velkora
