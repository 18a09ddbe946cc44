// The server's configuration as the plug-in sees it: one JSON object, its sections, and typed
// options read strictly.
#pragma once

#include <json/value.h>

#include <list>
#include <map>
#include <set>
#include <string>

namespace VelkoraPlugins
{
  // A missing option gives the caller's default; an option of the wrong type is a configuration
  // error: logged with its full dotted path, then ErrorCode_BadFileFormat.
  class VelkoraConfiguration
  {
  private:
    Json::Value configuration_; // an object once loaded
    std::string path_;          // of this level inside the whole configuration; empty at the top

    // Logs "The configuration option "<path>" <reason>" and raises ErrorCode_BadFileFormat.
    [[noreturn]] void ThrowBadOption(const std::string& key, const char* reason) const;

    // Null when the key is missing.
    const Json::Value* Find(const std::string& key) const;

  public:
    // Loads the configuration from the server.
    VelkoraConfiguration();

    // Loads it when `load` is set; otherwise starts from an empty object.
    explicit VelkoraConfiguration(bool load);

    VelkoraConfiguration(const Json::Value& configuration, const std::string& path);

    // Service 13. ErrorCode_InternalError when the server gives no configuration or one that is
    // not an object; ErrorCode_BadFileFormat when it is not JSON (comments are allowed).
    void LoadConfiguration();

    const Json::Value& GetJson() const { return configuration_; }

    // "key" at the top level, else "<path>.key".
    std::string GetPath(const std::string& key) const;

    bool IsSection(const std::string& key) const;

    // A missing key gives an empty section whose path is still set.
    void GetSection(VelkoraConfiguration& target, const std::string& key) const;

    // False, `target` untouched, for a missing key.
    bool LookupStringValue(std::string& target, const std::string& key) const;

    bool LookupIntegerValue(int& target, const std::string& key) const;

    bool LookupUnsignedIntegerValue(unsigned int& target, const std::string& key) const;

    bool LookupBooleanValue(bool& target, const std::string& key) const;

    bool LookupFloatValue(float& target, const std::string& key) const;

    // `target` is emptied first; an array of strings, or one string when `allowSingleString`.
    bool LookupListOfStrings(std::list<std::string>& target, const std::string& key,
                             bool allowSingleString) const;

    // `target` is replaced only when the key exists and holds strings.
    bool LookupSetOfStrings(std::set<std::string>& target, const std::string& key,
                            bool allowSingleString) const;

    std::string GetStringValue(const std::string& key, const std::string& defaultValue) const;

    int GetIntegerValue(const std::string& key, int defaultValue) const;

    unsigned int GetUnsignedIntegerValue(const std::string& key, unsigned int defaultValue) const;

    bool GetBooleanValue(const std::string& key, bool defaultValue) const;

    float GetFloatValue(const std::string& key, float defaultValue) const;

    // `target` is emptied first; a missing key leaves it empty.
    void GetDictionary(std::map<std::string, std::string>& target, const std::string& key) const;
  };
} // namespace VelkoraPlugins
