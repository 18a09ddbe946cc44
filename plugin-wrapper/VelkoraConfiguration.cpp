// The configuration of the server, read through service 13.
#include "VelkoraConfiguration.h"

#include "GlobalContext.h"
#include "VelkoraString.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Reads the server's JSON configuration once and then answers typed lookups from that copy.
  // Loading replaces the whole tree, and GetSection copies a subtree into another object together
  // with its dotted path, so that errors can name the full option. The Lookup methods go through
  // Find, check the JSON type strictly and report absence by returning false, while a wrong type
  // ends in ThrowBadOption. The scalar Get methods put a default on top of the matching Lookup, so
  // they raise on a wrong type too.
  VelkoraConfiguration::VelkoraConfiguration() : VelkoraConfiguration(true) {}

  // Starting from an empty object rather than JSON null means lookups without loading simply find
  // no key.
  VelkoraConfiguration::VelkoraConfiguration(bool load) : configuration_(Json::objectValue)
  {
    if (load)
    {
      LoadConfiguration();
    }
  }

  VelkoraConfiguration::VelkoraConfiguration(const Json::Value& configuration,
                                             const std::string& path)
      : configuration_(configuration), path_(path)
  {
  }

  void VelkoraConfiguration::LoadConfiguration()
  {
    char* text = nullptr;
    _VelkoraPluginRetrieveDynamicString params = {&text, nullptr};
    const VelkoraPluginErrorCode code =
        InvokeService(VelkoraPluginService_GetConfiguration, &params);
    // The text is owned whatever the code: a server may hand one out with a failure too.
    VelkoraString configuration(text);
    if (code != 0 || text == nullptr)
    {
      LogError("Cannot access the Velkora configuration");
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }

    Json::Value parsed;
    configuration.ToJsonWithoutComments(parsed);
    if (parsed.type() != Json::objectValue)
    {
      LogError("Unable to read the Velkora configuration");
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
    }
    configuration_.swap(parsed);
    path_.clear();
  }

  // With path "A.B" and key "c" the result is "A.B.c"; with an empty path it is just "c".
  std::string VelkoraConfiguration::GetPath(const std::string& key) const
  {
    return path_.empty() ? key : path_ + "." + key;
  }

  // The Lookup methods count on this never returning: they go on to convert the value straight
  // after the call.
  void VelkoraConfiguration::ThrowBadOption(const std::string& key, const char* reason) const
  {
    LogError("The configuration option \"" + GetPath(key) + "\" " + reason);
    throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
  }

  // The pointer refers into configuration_, so it is valid only until that tree is replaced or
  // destroyed. The type is tested first because the constructor taking JSON accepts any value, and
  // isMember must not be asked of an array or a string. A key set to JSON null counts as present
  // and therefore fails the callers' type tests instead of giving the default.
  const Json::Value* VelkoraConfiguration::Find(const std::string& key) const
  {
    if (configuration_.type() != Json::objectValue || !configuration_.isMember(key))
    {
      return nullptr;
    }
    return &configuration_[key];
  }

  bool VelkoraConfiguration::IsSection(const std::string& key) const
  {
    const Json::Value* value = Find(key);
    return value != nullptr && value->type() == Json::objectValue;
  }

  void VelkoraConfiguration::GetSection(VelkoraConfiguration& target, const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value != nullptr && value->type() != Json::objectValue)
    {
      LogError("The configuration section \"" + GetPath(key) +
               "\" is not an associative array as expected");
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }
    // The conditional builds a separate copy before the assignment, so the target may even be this
    // same object. The path must be set afterwards, since GetPath still needs the old one in that
    // case.
    target.configuration_ = (value == nullptr ? Json::Value(Json::objectValue) : *value);
    target.path_ = GetPath(key);
  }

  bool VelkoraConfiguration::LookupStringValue(std::string& target, const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }
    // The type is compared explicitly because asString() would also convert numbers and Booleans
    // to text.
    if (value->type() != Json::stringValue)
    {
      ThrowBadOption(key, "is not a string as expected");
    }
    target = value->asString();
    return true;
  }

  // The type tests refuse a real such as 3.0, for which isInt() alone would be true. A value of
  // 3000000000 has an integer type but does not fit an int, so it is refused as well.
  bool VelkoraConfiguration::LookupIntegerValue(int& target, const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }
    // isInt() also refuses an integer beyond the range of an int, which asInt() would throw on.
    if ((value->type() != Json::intValue && value->type() != Json::uintValue) || !value->isInt())
    {
      ThrowBadOption(key, "is not an integer as expected");
    }
    target = value->asInt();
    return true;
  }

  bool VelkoraConfiguration::LookupUnsignedIntegerValue(unsigned int& target,
                                                        const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }
    // Both integer types must be accepted, because the parser stores an ordinary 5 as a signed
    // value. The range test then refuses -1 and 4294967296, while 0 and 3000000000 pass.
    if ((value->type() != Json::intValue && value->type() != Json::uintValue) || !value->isUInt())
    {
      ThrowBadOption(key, "is not a positive integer as expected");
    }
    target = value->asUInt();
    return true;
  }

  bool VelkoraConfiguration::LookupBooleanValue(bool& target, const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }
    // Strict on purpose of the type: 0, 1 or the text "true" is an error here, although asBool()
    // would convert a number.
    if (value->type() != Json::booleanValue)
    {
      ThrowBadOption(key, "is not a Boolean as expected");
    }
    target = value->asBool();
    return true;
  }

  bool VelkoraConfiguration::LookupFloatValue(float& target, const std::string& key) const
  {
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }
    // Whole numbers are welcome too, so an option written as 2 reads as 2.0.
    if (value->type() != Json::intValue && value->type() != Json::uintValue &&
        value->type() != Json::realValue)
    {
      ThrowBadOption(key, "is not an integer as expected");
    }
    target = value->asFloat();
    return true;
  }

  bool VelkoraConfiguration::LookupListOfStrings(std::list<std::string>& target,
                                                 const std::string& key,
                                                 bool allowSingleString) const
  {
    // Unlike the scalar lookups, a missing key leaves the target empty instead of untouched. An
    // empty array also gives an empty target, but returns true.
    target.clear();
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return false;
    }

    // Must come before the array test: when single strings are not allowed, a string falls through
    // to that test and is refused.
    if (value->type() == Json::stringValue && allowSingleString)
    {
      target.push_back(value->asString());
      return true;
    }
    if (value->type() != Json::arrayValue)
    {
      ThrowBadOption(key, "is not a list of strings as expected");
    }
    for (Json::Value::ArrayIndex i = 0; i < value->size(); i++)
    {
      if ((*value)[i].type() != Json::stringValue)
      {
        ThrowBadOption(key, "is not a list of strings as expected");
      }
      target.push_back((*value)[i].asString());
    }
    return true;
  }

  bool VelkoraConfiguration::LookupSetOfStrings(std::set<std::string>& target,
                                                const std::string& key,
                                                bool allowSingleString) const
  {
    // Reading into a local list keeps the target intact when the key is missing or an element is
    // refused. Duplicates merge in the set: "a", "b", "a" gives two entries.
    std::list<std::string> items;
    if (!LookupListOfStrings(items, key, allowSingleString))
    {
      return false;
    }
    target.clear();
    target.insert(items.begin(), items.end());
    return true;
  }

  std::string VelkoraConfiguration::GetStringValue(const std::string& key,
                                                   const std::string& defaultValue) const
  {
    std::string value = defaultValue;
    // The result can be ignored: false means the value still holds the default.
    LookupStringValue(value, key);
    return value;
  }

  int VelkoraConfiguration::GetIntegerValue(const std::string& key, int defaultValue) const
  {
    int value = defaultValue;
    LookupIntegerValue(value, key);
    return value;
  }

  unsigned int VelkoraConfiguration::GetUnsignedIntegerValue(const std::string& key,
                                                             unsigned int defaultValue) const
  {
    unsigned int value = defaultValue;
    LookupUnsignedIntegerValue(value, key);
    return value;
  }

  bool VelkoraConfiguration::GetBooleanValue(const std::string& key, bool defaultValue) const
  {
    bool value = defaultValue;
    LookupBooleanValue(value, key);
    return value;
  }

  float VelkoraConfiguration::GetFloatValue(const std::string& key, float defaultValue) const
  {
    float value = defaultValue;
    LookupFloatValue(value, key);
    return value;
  }

  void VelkoraConfiguration::GetDictionary(std::map<std::string, std::string>& target,
                                           const std::string& key) const
  {
    target.clear();
    const Json::Value* value = Find(key);
    if (value == nullptr)
    {
      return;
    }
    if (value->type() != Json::objectValue)
    {
      ThrowBadOption(key, "is not an object as expected");
    }
    for (const std::string& name : value->getMemberNames())
    {
      const Json::Value& item = (*value)[name];
      if (item.type() != Json::stringValue)
      {
        // The message names the dictionary's own key, not the entry whose value is not a string.
        ThrowBadOption(key, "is not a dictionary mapping strings to strings");
      }
      target[name] = item.asString();
    }
  }
} // namespace VelkoraPlugins
