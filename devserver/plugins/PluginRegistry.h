// What plug-ins registered with the server: REST routes, change callbacks and plug-in properties.
#pragma once

#include "VelkoraPluginInterface.h"

#include <map>
#include <memory>
#include <regex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace KraleDevServer
{
  // Safe for concurrent use. Lookups copy what they return, so no lock is held while a plug-in's
  // callback runs (a callback may itself register or call the server).
  class PluginRegistry
  {
  public:
    struct Route
    {
      std::string plugin;
      std::string pattern;
      std::shared_ptr<const std::regex> regex;
      VelkoraPluginRestCallback callback = nullptr;
    };

    // Throws std::regex_error for a pattern that does not compile.
    void AddRoute(const std::string& plugin, const std::string& pattern,
                  VelkoraPluginRestCallback callback);

    // The first route, in registration order, whose pattern matches the whole path; the groups of
    // the match in `groups`. False when none matches.
    bool FindRoute(Route& route, std::vector<std::string>& groups, const std::string& path) const;

    void AddChangeCallback(const std::string& plugin, VelkoraPluginOnChangeCallback callback);
    std::vector<std::pair<std::string, VelkoraPluginOnChangeCallback>> GetChangeCallbacks() const;

    void AddStoredInstanceCallback(const std::string& plugin,
                                   VelkoraPluginOnStoredInstanceCallback callback);
    std::vector<std::pair<std::string, VelkoraPluginOnStoredInstanceCallback>>
    GetStoredInstanceCallbacks() const;

    // A later value of the same property replaces the earlier one.
    void SetProperty(const std::string& plugin, int32_t property, const std::string& value);
    bool LookupProperty(std::string& value, const std::string& plugin, int32_t property) const;

    // The explorer scripts (property 3) of every plug-in, in the order the plug-ins set them.
    std::vector<std::pair<std::string, std::string>> GetExplorerScripts() const;

  private:
    mutable std::shared_mutex mutex_;
    std::vector<Route> routes_;
    std::vector<std::pair<std::string, VelkoraPluginOnChangeCallback>> changeCallbacks_;
    std::vector<std::pair<std::string, VelkoraPluginOnStoredInstanceCallback>>
        storedInstanceCallbacks_;
    std::map<std::pair<std::string, int32_t>, std::string> properties_;
    std::vector<std::string> scriptOrder_;
  };
} // namespace KraleDevServer
