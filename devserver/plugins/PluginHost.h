// Loads plug-in shared libraries as the server does and runs their REST and change callbacks.
#pragma once

#include "http/IPluginRoutes.h"
#include "plugins/PluginRegistry.h"
#include "plugins/PluginServices.h"

#include "VelkoraPluginInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace KraleDevServer
{
  class PluginHost : public IPluginRoutes
  {
  public:
    struct PluginInfo
    {
      std::string name;
      std::string version;
      std::string path;
    };

    explicit PluginHost(const std::string& serverVersion);

    // Calls VelkoraPluginFinalize of every plug-in, then unloads them.
    ~PluginHost() override;

    PluginServices& GetServices() { return services_; }
    PluginRegistry& GetRegistry() { return registry_; }

    // dlopen, the four entry points, a context of its own, then VelkoraPluginInitialize (on the
    // calling thread). Throws std::runtime_error when the library or an entry point is missing.
    // Returns the result of the initialization (0 on success); the plug-in stays loaded either way.
    int32_t Load(const std::string& path);

    const std::vector<PluginInfo> GetPlugins() const;

    bool HandleRequest(RestResponse& response, const RestRequest& request) override;
    std::vector<PluginDescription> DescribePlugins() const override;
    std::vector<std::pair<std::string, std::string>> GetExplorerScripts() const override;

    // Calls every change callback, in registration order, on the calling thread. Results other
    // than 0 are logged.
    void NotifyChange(VelkoraPluginChangeType change, VelkoraPluginResourceType resource,
                      const std::string& resourceId);

    // Lends the new instance `dicom` to every stored-instance callback, in registration order, on
    // the calling thread. Results other than 0 are logged.
    void NotifyStoredInstance(const std::string& dicom, const std::string& instanceId);

  private:
    struct LoadedPlugin;

    // The methods a route takes, for a request whose method the plug-in interface cannot name.
    std::string GetAllowedMethods(const PluginRegistry::Route& route, const RestRequest& request,
                                  const std::vector<std::string>& groups);

    void RunCallback(RestResponse& response, const PluginRegistry::Route& route,
                     const RestRequest& request, VelkoraPluginHttpMethod method,
                     const std::vector<std::string>& groups);

    static VelkoraPluginErrorCode InvokeService(VelkoraPluginContext* context, int32_t service,
                                                const void* params);

    std::string serverVersion_;
    PluginRegistry registry_;
    PluginServices services_;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
  };
} // namespace KraleDevServer
