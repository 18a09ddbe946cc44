// What plug-ins registered with the server: REST routes, change callbacks and plug-in properties.
#include "plugins/PluginRegistry.h"

#include <algorithm>
#include <mutex>

namespace KraleDevServer
{
  // Keeps what plug-ins register, in registration order, and hands out copies of it. Writers take
  // mutex_ exclusively and readers share it, and a copy is complete before the lock is released,
  // so callers can run callbacks that register more. Routes are tried in order and the first match
  // wins, which makes the load order of plug-ins significant. There is no removal: entries last as
  // long as the registry.
  void PluginRegistry::AddRoute(const std::string& plugin, const std::string& pattern,
                                VelkoraPluginRestCallback callback)
  {
    Route route;
    route.plugin = plugin;
    route.pattern = pattern;
    // Compiled before the lock is taken, so a bad pattern throws with routes_ unchanged and
    // readers are not held up. Copies of the route share the compiled expression.
    route.regex = std::make_shared<const std::regex>(pattern, std::regex::ECMAScript);
    route.callback = callback;

    std::unique_lock<std::shared_mutex> lock(mutex_);
    routes_.push_back(route);
  }

  bool PluginRegistry::FindRoute(Route& route, std::vector<std::string>& groups,
                                 const std::string& path) const
  {
    groups.clear();
    std::vector<Route> routes;
    {
      std::shared_lock<std::shared_mutex> lock(mutex_);
      // The matching below works on this snapshot, without the lock.
      routes = routes_;
    }
    for (const Route& candidate : routes)
    {
      std::smatch match;
      if (std::regex_match(path, match, *candidate.regex))
      {
        route = candidate;
        // Index 0 is the whole match and is skipped. The pattern "/items/([^/]+)/([0-9]+)" on
        // "/items/abc/12" gives {"abc", "12"}. An optional group that took no part gives an empty
        // text, so later groups keep their positions.
        for (size_t i = 1; i < match.size(); i++)
          groups.push_back(match[i].str());
        return true;
      }
    }
    return false;
  }

  void PluginRegistry::AddChangeCallback(const std::string& plugin,
                                         VelkoraPluginOnChangeCallback callback)
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    // Duplicates are kept: a callback registered twice is called twice.
    changeCallbacks_.push_back(std::make_pair(plugin, callback));
  }

  std::vector<std::pair<std::string, VelkoraPluginOnChangeCallback>>
  PluginRegistry::GetChangeCallbacks() const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return changeCallbacks_;
  }

  void PluginRegistry::AddStoredInstanceCallback(const std::string& plugin,
                                                 VelkoraPluginOnStoredInstanceCallback callback)
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    storedInstanceCallbacks_.push_back(std::make_pair(plugin, callback));
  }

  std::vector<std::pair<std::string, VelkoraPluginOnStoredInstanceCallback>>
  PluginRegistry::GetStoredInstanceCallbacks() const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return storedInstanceCallbacks_;
  }

  void PluginRegistry::SetProperty(const std::string& plugin, int32_t property,
                                   const std::string& value)
  {
    std::unique_lock<std::shared_mutex> lock(mutex_);
    properties_[std::make_pair(plugin, property)] = value;
    // A plug-in enters the order with its first script and keeps that place. Scripts set by A, B
    // and A again leave the order A, B with A's newer text.
    if (property == VelkoraPluginProperty_ExplorerScript &&
        std::find(scriptOrder_.begin(), scriptOrder_.end(), plugin) == scriptOrder_.end())
      scriptOrder_.push_back(plugin);
  }

  bool PluginRegistry::LookupProperty(std::string& value, const std::string& plugin,
                                      int32_t property) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const auto found = properties_.find(std::make_pair(plugin, property));
    // `value` is left as it was when nothing is found.
    if (found == properties_.end())
      return false;
    value = found->second;
    return true;
  }

  std::vector<std::pair<std::string, std::string>> PluginRegistry::GetExplorerScripts() const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    std::vector<std::pair<std::string, std::string>> scripts;
    // at() finds an entry for each name, because SetProperty stores the value before it adds the
    // name and nothing is erased.
    for (const std::string& plugin : scriptOrder_)
      scripts.push_back(std::make_pair(
          plugin,
          properties_.at(std::make_pair(plugin, int32_t(VelkoraPluginProperty_ExplorerScript)))));
    return scripts;
  }
} // namespace KraleDevServer
