// Reading and writing JSON with the JSON library, as the wrapper exchanges it with the server.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>

namespace VelkoraPlugins
{
  // Parse with the library's default reader, comments kept; returns whether the text parsed.
  // "data" may be null when "size" is 0 (which never parses).
  bool ReadJson(Json::Value& target, const void* data, size_t size);

  bool ReadJson(Json::Value& target, const std::string& source);

  // The same parse, comments discarded.
  bool ReadJsonWithoutComments(Json::Value& target, const void* data, size_t size);

  bool ReadJsonWithoutComments(Json::Value& target, const std::string& source);

  // Compact one-line form, as sent to the server in request bodies.
  void WriteFastJson(std::string& target, const Json::Value& source);

  // Indented form, as answered to clients.
  void WriteStyledJson(std::string& target, const Json::Value& source);
} // namespace VelkoraPlugins
