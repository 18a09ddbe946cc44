// The toolbox's JSON helpers: typed members, reading, writing, copying and the server's tag
// documents, on top of the JSON library.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <json/reader.h>
#include <json/writer.h>

namespace Velkora
{
  namespace
  {
    bool ParseJson(Json::Value& target, const void* buffer, size_t size, bool collectComments)
    {
      target = Json::Value();

      const char* begin = (buffer == nullptr ? nullptr : static_cast<const char*>(buffer));
      const char* end = (buffer == nullptr ? nullptr : begin + size);

      Json::Reader reader;
      std::string errors;
      bool success;
      try
      {
        success = reader.parse(begin, end, target, collectComments);
        if (!success)
        {
          errors = reader.getFormattedErrorMessages();
        }
      }
      catch (const Json::Exception& e)
      {
        // The reader throws instead of failing on a document nested too deeply; to the caller
        // that is just one more malformed document.
        success = false;
        errors = e.what();
      }

      if (!success)
      {
        target = Json::Value();
#if defined(__EMSCRIPTEN__)
        LOG(ERROR) << "Cannot parse JSON: " << errors;
#endif
      }

      return success;
    }

    Json::Value CopyJsonValueWithoutComments(const Json::Value& source)
    {
      switch (source.type())
      {
      case Json::intValue:
        return Json::Value(source.asInt64());

      case Json::uintValue:
        return Json::Value(source.asUInt64());

      case Json::realValue:
        return Json::Value(source.asDouble());

      case Json::stringValue:
      {
        // Through the raw bytes, so that a string holding NUL bytes is copied whole.
        const char* begin = nullptr;
        const char* end = nullptr;
        source.getString(&begin, &end);
        return Json::Value(begin, end);
      }

      case Json::booleanValue:
        return Json::Value(source.asBool());

      case Json::arrayValue:
      {
        Json::Value target(Json::arrayValue);
        if (source.size() > 0)
        {
          target.resize(source.size());
          for (Json::ArrayIndex i = 0; i < source.size(); i++)
          {
            target[i] = CopyJsonValueWithoutComments(source[i]);
          }
        }
        return target;
      }

      case Json::objectValue:
      {
        Json::Value target(Json::objectValue);
        for (Json::Value::const_iterator it = source.begin(); it != source.end(); ++it)
        {
          target[it.name()] = CopyJsonValueWithoutComments(*it);
        }
        return target;
      }

      case Json::nullValue:
      default:
        return Json::Value();
      }
    }

    // The text of a scalar member; a container where a text is expected means the document is
    // not the tag JSON it claims to be.
    std::string GetDicomJsonText(const Json::Value& entry, const char* key)
    {
      const Json::Value& value = entry[key];
      if (value.isArray() || value.isObject())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      return value.asString();
    }

    void SimplifyDicomAsJsonInternal(Json::Value& target, const Json::Value& source,
                                     DicomToJsonFormat format)
    {
      if (!source.isObject())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      target = Json::Value(Json::objectValue);

      for (Json::Value::const_iterator it = source.begin(); it != source.end(); ++it)
      {
        const Json::Value& entry = *it;
        if (!entry.isObject())
        {
          throw VelkoraException(ErrorCode_BadFileFormat);
        }

        std::string key;
        switch (format)
        {
        case DicomToJsonFormat_Short:
          key = it.name();
          break;

        case DicomToJsonFormat_Simplify:
          key = GetDicomJsonText(entry, "Name");
          break;

        default:
          throw VelkoraException(ErrorCode_ParameterOutOfRange);
        }

        const std::string type = GetDicomJsonText(entry, "Type");
        if (type == "String")
        {
          target[key] = GetDicomJsonText(entry, "Value");
        }
        else if (type == "TooLong" || type == "Null" || type == "Binary")
        {
          target[key] = Json::nullValue;
        }
        else if (type == "Sequence")
        {
          const Json::Value& items = entry["Value"];
          if (!items.isNull() && !items.isArray())
          {
            throw VelkoraException(ErrorCode_BadFileFormat);
          }

          Json::Value& sequence = target[key];
          sequence = Json::Value(Json::arrayValue);
          sequence.resize(items.size());
          for (Json::ArrayIndex i = 0; i < items.size(); i++)
          {
            SimplifyDicomAsJsonInternal(sequence[i], items[i], format);
          }
        }
      }
    }
  } // namespace

  bool HasField(const Json::Value& json, const std::string& key, Json::ValueType expectedType)
  {
    if (!json.isObject())
    {
      return false;
    }

    const Json::Value* member = json.find(key.data(), key.data() + key.size());
    if (member == nullptr)
    {
      return false;
    }
    else if (member->type() == expectedType)
    {
      return true;
    }
    else
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
  }

  namespace Toolbox
  {
    std::string GetJsonStringField(const Json::Value& json, const std::string& key,
                                   const std::string& defaultValue)
    {
      return HasField(json, key, Json::stringValue) ? json[key].asString() : defaultValue;
    }

    bool GetJsonBooleanField(const Json::Value& json, const std::string& key, bool defaultValue)
    {
      return HasField(json, key, Json::booleanValue) ? json[key].asBool() : defaultValue;
    }

    int GetJsonIntegerField(const Json::Value& json, const std::string& key, int defaultValue)
    {
      if (!HasField(json, key, Json::intValue))
      {
        return defaultValue;
      }

      // The int type of the JSON library holds 64 bits; its own narrowing would throw a foreign
      // exception.
      const Json::Value& value = json[key];
      if (!value.isInt())
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return value.asInt();
    }

    unsigned int GetJsonUnsignedIntegerField(const Json::Value& json, const std::string& key,
                                             unsigned int defaultValue)
    {
      // The default is returned untouched: passed through an int, a default above INT_MAX would
      // turn negative and be refused although the document holds nothing wrong.
      if (!HasField(json, key, Json::intValue))
      {
        return defaultValue;
      }

      const int value = GetJsonIntegerField(json, key, 0);
      if (value < 0)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return static_cast<unsigned int>(value);
    }

    bool ReadJson(Json::Value& target, const std::string& source)
    {
      return ParseJson(target, source.empty() ? nullptr : source.data(), source.size(), true);
    }

    bool ReadJson(Json::Value& target, const void* buffer, size_t size)
    {
      return ParseJson(target, buffer, size, true);
    }

    bool ReadJsonWithoutComments(Json::Value& target, const std::string& source)
    {
      return ParseJson(target, source.empty() ? nullptr : source.data(), source.size(), false);
    }

    bool ReadJsonWithoutComments(Json::Value& target, const void* buffer, size_t size)
    {
      return ParseJson(target, buffer, size, false);
    }

    void WriteFastJson(std::string& target, const Json::Value& source)
    {
      Json::FastWriter writer;
      target = writer.write(source);
    }

    void WriteStyledJson(std::string& target, const Json::Value& source)
    {
      Json::StyledWriter writer;
      target = writer.write(source);
    }

    void CopyJsonWithoutComments(Json::Value& target, const Json::Value& source)
    {
      // Built aside first, so that copying a value into itself (or into one of its own members)
      // does not destroy the source half-way.
      Json::Value copy = CopyJsonValueWithoutComments(source);
      target.swap(copy);
    }

    void SimplifyDicomAsJson(Json::Value& target, const Json::Value& source,
                             DicomToJsonFormat format)
    {
      if (!source.isObject())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      Json::Value result;
      SimplifyDicomAsJsonInternal(result, source, format);
      target.swap(result);
    }
  } // namespace Toolbox
} // namespace Velkora
