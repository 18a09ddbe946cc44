// JSON reading and writing on top of the JSON library's builders.
#include "JsonToolbox.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>

namespace VelkoraPlugins
{
  static bool Parse(Json::Value& target, const void* data, size_t size, bool collectComments)
  {
    static const char empty = '\0';
    const char* begin = (data == nullptr ? &empty : reinterpret_cast<const char*>(data));
    if (data == nullptr)
    {
      size = 0;
    }

    Json::CharReaderBuilder builder;
    builder["collectComments"] = collectComments;
    // The library accepts "[1,]" and "{\"a\": 1,}" by default, which no JSON writer produces.
    builder["allowTrailingCommas"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());

    Json::Value parsed;
    try
    {
      if (!reader->parse(begin, begin + size, &parsed, nullptr))
      {
        return false;
      }
    }
    catch (const Json::Exception&)
    {
      // Thrown, instead of a failed parse, for a document nested deeper than the reader's stack
      // limit: to the caller it is one more unreadable document.
      return false;
    }

    target.swap(parsed);
    return true;
  }

  bool ReadJson(Json::Value& target, const void* data, size_t size)
  {
    return Parse(target, data, size, true);
  }

  bool ReadJson(Json::Value& target, const std::string& source)
  {
    return Parse(target, source.data(), source.size(), true);
  }

  bool ReadJsonWithoutComments(Json::Value& target, const void* data, size_t size)
  {
    return Parse(target, data, size, false);
  }

  bool ReadJsonWithoutComments(Json::Value& target, const std::string& source)
  {
    return Parse(target, source.data(), source.size(), false);
  }

  static void Write(std::string& target, const Json::Value& source, const char* indentation)
  {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    target = Json::writeString(builder, source);
  }

  void WriteFastJson(std::string& target, const Json::Value& source)
  {
    Write(target, source, "");
  }

  void WriteStyledJson(std::string& target, const Json::Value& source)
  {
    Write(target, source, "   ");
  }
} // namespace VelkoraPlugins
