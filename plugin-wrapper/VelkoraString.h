// Owner of one NUL-terminated text allocated by the server, given back with freeMemory exactly
// once.
#pragma once

#include <json/value.h>

#include <string>

namespace VelkoraPlugins
{
  class VelkoraString
  {
  private:
    char* str_;

  public:
    VelkoraString() : str_(nullptr) {}

    // Takes ownership of "str" (null allowed).
    explicit VelkoraString(char* str) : str_(str) {}

    VelkoraString(const VelkoraString&) = delete;
    VelkoraString& operator=(const VelkoraString&) = delete;

    ~VelkoraString() { Clear(); }

    void Clear();

    // Releases the text held, then takes ownership of "str" (null allowed).
    void Assign(char* str);

    // Null when no text is held.
    const char* GetContent() const { return str_; }

    // The empty text when none is held.
    void ToString(std::string& target) const;

    // Without text: logs "Cannot convert an empty memory buffer to JSON", ErrorCode_InternalError.
    // Text that does not parse: logs "Cannot convert some memory buffer to JSON",
    // ErrorCode_BadFileFormat.
    void ToJson(Json::Value& target) const;

    void ToJsonWithoutComments(Json::Value& target) const;
  };
} // namespace VelkoraPlugins
