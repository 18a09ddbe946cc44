// DICOM attribute values and their numeric readings.
#include "DicomFormat/DicomValue.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <limits>

namespace Velkora
{
  namespace
  {
    // The text of a DICOM number: without surrounding spaces, and not empty.
    bool GetNumberText(std::string& target, const DicomValue& value)
    {
      // Bytes are refused even if they hold digits.
      if (!value.IsString())
      {
        return false;
      }
      target = Toolbox::StripSpaces(value.GetContent());
      return !target.empty();
    }

    bool ParseUnsignedText(uint32_t& target, const std::string& source)
    {
      // Stripping here also covers a single value cut out of a list, such as "512 " from "512
      // \256".
      const std::string text = Toolbox::StripSpaces(source);
      int64_t value;
      // The order of the tests matters: text[0] needs a non-empty text, and `value` is set only
      // once parsing has succeeded. Reading into 64 signed bits leaves room to see an overflow:
      // 4294967295 passes and 4294967296 is refused. The sign test also refuses "-0", which the
      // range test would let through.
      if (text.empty() || text[0] == '-' || !Toolbox::ParseInteger64(value, text) ||
          value > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
      {
        return false;
      }
      target = static_cast<uint32_t>(value);
      return true;
    }
  } // namespace

  DicomValue::DicomValue() : type_(Type_Null) {}

  DicomValue::DicomValue(const std::string& content, bool isBinary)
      : type_(isBinary ? Type_Binary : Type_String), content_(content)
  {
  }

  DicomValue::DicomValue(const void* content, size_t size, bool isBinary)
      : type_(isBinary ? Type_Binary : Type_String)
  {
    // With size 0 `content` is not touched, so it may then be null.
    if (size > 0)
    {
      content_.assign(static_cast<const char*>(content), size);
    }
  }

  DicomValue::DicomValue(const Json::Value& sequence) : type_(Type_SequenceAsJson)
  {
    if (!sequence.isArray())
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
    sequenceJson_ = sequence;
  }

  const std::string& DicomValue::GetContent() const
  {
    if (type_ != Type_String && type_ != Type_Binary)
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
    return content_;
  }

  const Json::Value& DicomValue::GetSequenceContent() const
  {
    if (type_ != Type_SequenceAsJson)
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
    return sequenceJson_;
  }

  DicomValue* DicomValue::Clone() const
  {
    // The copy constructor is private, so this is how other classes get a copy.
    return new DicomValue(*this);
  }

  bool DicomValue::ParseInteger32(int32_t& target) const
  {
    std::string text;
    int64_t value;
    // The value is read as 64 bits and then checked, so 2147483648 gives false instead of wrapping
    // to a negative number.
    if (!GetNumberText(text, *this) || !Toolbox::ParseInteger64(value, text) ||
        value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    {
      return false;
    }
    target = static_cast<int32_t>(value);
    return true;
  }

  bool DicomValue::ParseUnsignedInteger32(uint32_t& target) const
  {
    return IsString() && ParseUnsignedText(target, content_);
  }

  bool DicomValue::ParseFirstUnsignedInteger32(uint32_t& target) const
  {
    if (!IsString())
    {
      return false;
    }
    // Without a backslash, find gives npos and substr keeps the whole text. A text that starts
    // with a backslash has an empty first value and gives false.
    return ParseUnsignedText(target, content_.substr(0, content_.find('\\')));
  }

  bool DicomValue::ParseDouble(double& target) const
  {
    std::string text;
    return GetNumberText(text, *this) && Toolbox::ParseDouble(target, text);
  }
} // namespace Velkora
