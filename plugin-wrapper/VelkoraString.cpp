// Server-allocated texts: release and JSON parsing.
#include "VelkoraString.h"

#include "GlobalContext.h"
#include "JsonToolbox.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Owns one server-allocated text, which the conversions copy from without giving it up. Both
  // JSON conversions go through ParseText and differ only in the reader chosen. Clear resets the
  // pointer after freeing, so calling it again, or destroying the object afterwards, frees nothing
  // twice.
  void VelkoraString::Clear()
  {
    if (str_ != nullptr)
    {
      GetGlobalContext()->freeMemory(str_);
      str_ = nullptr;
    }
  }

  void VelkoraString::Assign(char* str)
  {
    // The old text must be released before its pointer is overwritten, as no other reference to it
    // is kept here.
    Clear();
    str_ = str;
  }

  void VelkoraString::ToString(std::string& target) const
  {
    if (str_ == nullptr)
    {
      target.clear();
    }
    else
    {
      target.assign(str_);
    }
  }

  static void ParseText(Json::Value& target, const char* text, bool withComments)
  {
    if (text == nullptr)
    {
      LogError("Cannot convert an empty memory buffer to JSON");
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    // Copied because both readers are given a std::string.
    const std::string source(text);
    const bool ok =
        (withComments ? ReadJson(target, source) : ReadJsonWithoutComments(target, source));
    if (!ok)
    {
      LogError("Cannot convert some memory buffer to JSON");
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }
  }

  void VelkoraString::ToJson(Json::Value& target) const
  {
    ParseText(target, str_, true);
  }

  void VelkoraString::ToJsonWithoutComments(Json::Value& target) const
  {
    ParseText(target, str_, false);
  }
} // namespace VelkoraPlugins
