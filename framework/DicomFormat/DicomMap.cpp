// Tag maps: storage, lookups and the readers of the server's and DICOMweb's JSON forms.
#include "DicomFormat/DicomMap.h"

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <boost/lexical_cast.hpp>

#if !defined(__EMSCRIPTEN__)
#include <charconv>
#endif

namespace Velkora
{
  namespace
  {
    // Null if `object` has no member `key` (never adds one).
    const Json::Value* FindMember(const Json::Value& object, const char* key)
    {
      // The jsoncpp lookup expects an object (or null), so callers check the type of `object`
      // first.
      return object.find(key, key + strlen(key));
    }

    // The text of lexical_cast (17 significant digits), whatever the process locale is. Natively
    // lexical_cast writes through snprintf, which follows LC_NUMERIC: "1,2" under a comma locale
    // would no longer read as a number.
    std::string FormatReal(double value)
    {
#if defined(__EMSCRIPTEN__)
      // The browser's C library writes numbers the same in every locale.
      return boost::lexical_cast<std::string>(value);
#else
      // At 17 digits the longest text has a sign, a point and an exponent such as e-308, about 24
      // characters, so the buffer cannot run out and the error code needs no test.
      char buffer[64];
      const std::to_chars_result result =
          std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 17);
      // std::to_chars writes no terminating zero, so the end must come from result.ptr.
      return std::string(buffer, result.ptr);
#endif
    }

    // The caller chooses the error, since the two JSON readers report a bad member name
    // differently: ErrorCode_CorruptedFile for the tag JSON, ErrorCode_BadFileFormat for DICOMweb.
    DicomTag ParseTagsJsonName(const std::string& name, ErrorCode error)
    {
      DicomTag tag(0, 0);
      if (!DicomTag::ParseHexadecimal(tag, name.c_str()))
      {
        throw VelkoraException(error);
      }
      return tag;
    }

    // "Alphabetic=Ideographic=Phonetic", "Alphabetic==Phonetic" or "Alphabetic=Ideographic".
    std::string FormatPersonName(const Json::Value& name)
    {
      // A group that is missing or not a string counts as absent.
      const Json::Value* alphabetic = FindMember(name, "Alphabetic");
      const Json::Value* ideographic = FindMember(name, "Ideographic");
      const Json::Value* phonetic = FindMember(name, "Phonetic");

      std::string result;
      if (alphabetic != nullptr && alphabetic->isString())
      {
        result = alphabetic->asString();
      }

      const bool hasIdeographic = (ideographic != nullptr && ideographic->isString());
      if (hasIdeographic)
      {
        result += "=" + ideographic->asString();
      }

      if (phonetic != nullptr && phonetic->isString())
      {
        // Without an ideographic group its place must stay marked, or the phonetic one would be
        // read as ideographic: "A" and "P" give "A==P", and "P" alone gives "==P".
        result += (hasIdeographic ? "=" : "==") + phonetic->asString();
      }
      return result;
    }

    // The values of one DICOMweb attribute as one backslash-separated text; false if one of
    // them cannot be written as text.
    bool JoinDicomWebValues(std::string& target, const Json::Value& values, ValueRepresentation vr)
    {
      // On failure `target` may hold the values joined so far, so the caller must not use it.
      target.clear();
      for (Json::ArrayIndex i = 0; i < values.size(); i++)
      {
        const Json::Value& value = values[i];
        std::string text;
        switch (value.type())
        {
        case Json::stringValue:
          text = value.asString();
          break;

        // Signed and unsigned integers are read through their own 64-bit types, so a value above
        // the signed range is still written in full.
        case Json::intValue:
          text = std::to_string(value.asInt64());
          break;

        case Json::uintValue:
          text = std::to_string(value.asUInt64());
          break;

        case Json::realValue:
          text = FormatReal(value.asDouble());
          break;

        case Json::objectValue:
          // An object is accepted for a person name alone. The items of a sequence end here, which
          // is why ReadFromDicomWebJson leaves out a sequence that has items.
          if (vr != ValueRepresentation_PersonName)
          {
            return false;
          }
          text = FormatPersonName(value);
          break;

        default:
          // A null, a boolean or a nested array among the values gives up the whole attribute, not
          // just that value.
          return false;
        }

        if (!target.empty())
        {
          target += '\\';
        }
        target += text;
      }
      return true;
    }
  } // namespace

  void DicomMap::SetValueInternal(const DicomTag& tag, DicomValue* value)
  {
    // Ownership is taken before the map is touched: content_[tag] may allocate and throw, and
    // `value` would then leak.
    std::unique_ptr<DicomValue> owned(value);
    content_[tag] = std::move(owned);
  }

  void DicomMap::SetValue(const DicomTag& tag, const std::string& content, bool isBinary)
  {
    SetValueInternal(tag, new DicomValue(content, isBinary));
  }

  void DicomMap::SetNullValue(const DicomTag& tag)
  {
    SetValueInternal(tag, new DicomValue);
  }

  void DicomMap::SetSequenceValue(const DicomTag& tag, const Json::Value& items)
  {
    // The DicomValue constructor refuses anything but an array before the map is changed, so the
    // tag then keeps its old value.
    SetValueInternal(tag, new DicomValue(items));
  }

  bool DicomMap::HasTag(const DicomTag& tag) const
  {
    // A tag with a null value counts as present.
    return content_.count(tag) > 0;
  }

  const DicomValue& DicomMap::GetValue(const DicomTag& tag) const
  {
    // The returned reference points at the value the map owns, so it ends when the tag is set
    // again or removed, or the map is cleared.
    const DicomValue* value = TestAndGetValue(tag);
    if (value == nullptr)
    {
      throw VelkoraException(ErrorCode_InexistentTag);
    }
    return *value;
  }

  const DicomValue* DicomMap::TestAndGetValue(const DicomTag& tag) const
  {
    Content::const_iterator found = content_.find(tag);
    return found == content_.end() ? nullptr : found->second.get();
  }

  void DicomMap::Remove(const DicomTag& tag)
  {
    content_.erase(tag);
  }

  void DicomMap::GetTags(std::set<DicomTag>& target) const
  {
    target.clear();
    for (const auto& item : content_)
    {
      target.insert(item.first);
    }
  }

  bool DicomMap::LookupString(std::string& target, const DicomTag& tag, bool allowBinary) const
  {
    const DicomValue* value = TestAndGetValue(tag);
    if (value != nullptr && (value->IsString() || (allowBinary && value->IsBinary())))
    {
      target = value->GetContent();
      return true;
    }
    // `target` keeps its former text here, so a caller may preset a default.
    return false;
  }

  bool DicomMap::ParseInteger32(int32_t& target, const DicomTag& tag) const
  {
    const DicomValue* value = TestAndGetValue(tag);
    // The null test comes first, so an absent tag gives false and leaves `target` alone; the three
    // readers below work the same way.
    return value != nullptr && value->ParseInteger32(target);
  }

  bool DicomMap::ParseUnsignedInteger32(uint32_t& target, const DicomTag& tag) const
  {
    const DicomValue* value = TestAndGetValue(tag);
    return value != nullptr && value->ParseUnsignedInteger32(target);
  }

  bool DicomMap::ParseFirstUnsignedInteger32(uint32_t& target, const DicomTag& tag) const
  {
    const DicomValue* value = TestAndGetValue(tag);
    return value != nullptr && value->ParseFirstUnsignedInteger32(target);
  }

  bool DicomMap::ParseDouble(double& target, const DicomTag& tag) const
  {
    const DicomValue* value = TestAndGetValue(tag);
    return value != nullptr && value->ParseDouble(target);
  }

  DicomMap* DicomMap::Clone() const
  {
    // The unique_ptr frees the half-built copy if cloning a value throws.
    std::unique_ptr<DicomMap> copy(new DicomMap);
    for (const auto& item : content_)
    {
      copy->content_[item.first].reset(item.second->Clone());
    }
    return copy.release();
  }

  void DicomMap::ReadFromTagsJson(const Json::Value& source, bool append, bool keepSequences)
  {
    // This test comes before Clear, so a source that is not an object leaves the map as it was,
    // unlike in ReadFromDicomWebJson.
    if (!source.isObject())
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    // With `append`, a text read here replaces the tag's old value, but a "Null" or "Binary" entry
    // is skipped and leaves the old value in place.
    if (!append)
    {
      Clear();
    }

    for (Json::Value::const_iterator it = source.begin(); it != source.end(); ++it)
    {
      const DicomTag tag = ParseTagsJsonName(it.name(), ErrorCode_CorruptedFile);

      const Json::Value& entry = *it;
      // Both members must exist whatever the type is: an entry of type "Null" still needs a
      // "Value", which may itself be null.
      const Json::Value* type = entry.isObject() ? FindMember(entry, "Type") : nullptr;
      const Json::Value* value = entry.isObject() ? FindMember(entry, "Value") : nullptr;
      if (type == nullptr || value == nullptr || !type->isString())
      {
        throw VelkoraException(ErrorCode_CorruptedFile);
      }

      const char* typeBegin;
      const char* typeEnd;
      type->getString(&typeBegin, &typeEnd);
      const std::string typeText(typeBegin, typeEnd);
      if (typeText == "String")
      {
        if (!value->isString())
        {
          throw VelkoraException(ErrorCode_CorruptedFile);
        }
        const char* begin;
        const char* end;
        // The two pointers refer to the JSON value's own characters, and DicomValue copies exactly
        // that range, zero characters included.
        value->getString(&begin, &end);
        SetValueInternal(tag, new DicomValue(begin, static_cast<size_t>(end - begin), false));
      }
      else if (typeText == "Sequence" && keepSequences)
      {
        // SetSequenceValue would refuse this too, but with ErrorCode_BadParameterType; testing
        // here keeps the error the same as for other malformed members.
        if (!value->isArray())
        {
          throw VelkoraException(ErrorCode_CorruptedFile);
        }
        SetSequenceValue(tag, *value);
      }
      // Null, TooLong, Binary (and sequences unless asked for) carry nothing the map keeps.
    }
  }

  void DicomMap::ReadFromDicomWebJson(const Json::Value& source)
  {
    // The old content goes first, so it is lost even when the source is then refused. After an
    // error in a later member, the map holds the attributes read before it.
    Clear();
    if (!source.isObject())
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    for (Json::Value::const_iterator it = source.begin(); it != source.end(); ++it)
    {
      const Json::Value& entry = *it;
      const Json::Value* vrText = entry.isObject() ? FindMember(entry, "vr") : nullptr;
      if (vrText == nullptr || !vrText->isString())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      const DicomTag tag = ParseTagsJsonName(it.name(), ErrorCode_BadFileFormat);
      const ValueRepresentation vr = StringToValueRepresentation(vrText->asString(), false);

      const Json::Value* inlineBinary = FindMember(entry, "InlineBinary");
      const Json::Value* values = FindMember(entry, "Value");
      // InlineBinary wins over Value when both are there. If it is not a string, the attribute is
      // left out and Value is not tried.
      if (inlineBinary != nullptr)
      {
        if (inlineBinary->isString())
        {
          std::string decoded;
          Toolbox::DecodeBase64(decoded, inlineBinary->asString());
          // Stored as bytes, so LookupString returns it only with `allowBinary`, and the numeric
          // readers refuse it.
          SetValue(tag, decoded, true);
        }
      }
      else if (values == nullptr)
      {
        // An attribute with neither member becomes an empty text, not a null value, so
        // LookupString succeeds on it with "". An empty Value array ends the same way.
        SetValue(tag, "", false);
      }
      else if (values->isArray())
      {
        std::string joined;
        // The numbers [512, 256] are stored as "512\256", from which ParseFirstUnsignedInteger32
        // reads 512.
        if (JoinDicomWebValues(joined, *values, vr))
        {
          SetValue(tag, joined, false);
        }
      }
    }
  }
} // namespace Velkora
