// Loads plug-in shared libraries as the server does and runs their REST and change callbacks.
#include "plugins/PluginHost.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "plugins/HostInstance.h"
#include "plugins/PluginMemory.h"

#include <dlfcn.h>

#include <stdexcept>

namespace KraleDevServer
{
  namespace
  {
    // Loads each plug-in library into a LoadedPlugin record, whose context lets the plug-in call
    // back into the server, and later runs the callbacks that the plug-in registered during
    // start-up. A service call enters through InvokeService, which finds the record through the
    // context and passes the call to services_, and registrations end up in registry_.
    // HandleRequest and the two Notify methods read registry_ back and run what they find.
    // Responses and instances are announced to services_ before a callback and withdrawn after it,
    // so a plug-in can use their handles for just that long. Exceptions from callbacks become the
    // failure code 1.
    typedef int32_t (*InitializeFunction)(VelkoraPluginContext*);
    typedef void (*FinalizeFunction)();
    typedef const char* (*TextFunction)();

    // A null address counts as a missing entry point, so callers can cast and call the result
    // without a check of their own.
    void* LookupSymbol(void* handle, const std::string& path, const char* name)
    {
      dlerror();
      void* symbol = dlsym(handle, name);
      if (symbol == nullptr)
        throw std::runtime_error("The plug-in " + path + " has no entry point " + name);
      return symbol;
    }

    // False for the methods that the plug-in interface has no number for (PATCH, OPTIONS...).
    bool GetMethodNumber(VelkoraPluginHttpMethod& target, const std::string& method)
    {
      const std::pair<const char*, VelkoraPluginHttpMethod> methods[] = {
          {"GET", VelkoraPluginHttpMethod_Get},
          {"POST", VelkoraPluginHttpMethod_Post},
          {"PUT", VelkoraPluginHttpMethod_Put},
          {"DELETE", VelkoraPluginHttpMethod_Delete}};
      for (const auto& candidate : methods)
      {
        // The comparison is exact, so "get" matches nothing. On false the target keeps whatever it
        // held, and callers must not read it.
        if (method == candidate.first)
        {
          target = candidate.second;
          return true;
        }
      }
      return false;
    }

    // The request record with the arrays it points to, alive for the duration of one callback.
    class PluginRequest
    {
    public:
      PluginRequest(const RestRequest& request, VelkoraPluginHttpMethod method,
                    const std::vector<std::string>& groups)
          : groups_(groups)
      {
        // Name and value are pushed together, so index i means the same argument in both arrays.
        // Arguments limit=5 and since=10 give the names {"limit", "since"}, the values {"5", "10"}
        // and a count of 2.
        for (const auto& argument : request.GetArguments())
        {
          argumentNames_.push_back(argument.first);
          argumentValues_.push_back(argument.second);
        }
        for (const auto& header : request.GetHeaders())
        {
          headerNames_.push_back(header.first);
          headerValues_.push_back(header.second);
        }

        // The pointer arrays are built after the string vectors are full. A push_back after this
        // point could move the strings and leave the c_str() pointers dangling.
        record_.method = method;
        record_.groupsCount = static_cast<uint32_t>(groups_.size());
        record_.groups = Pointers(groupPointers_, groups_);
        record_.getCount = static_cast<uint32_t>(argumentNames_.size());
        record_.getKeys = Pointers(argumentNamePointers_, argumentNames_);
        record_.getValues = Pointers(argumentValuePointers_, argumentValues_);
        // The body is not copied: the pointer leads into the request, which must therefore outlive
        // this object. An empty body is passed as null with size 0.
        record_.body = request.GetBody().empty() ? nullptr : request.GetBody().data();
        record_.bodySize = static_cast<uint32_t>(request.GetBody().size());
        record_.headersCount = static_cast<uint32_t>(headerNames_.size());
        record_.headersKeys = Pointers(headerNamePointers_, headerNames_);
        record_.headersValues = Pointers(headerValuePointers_, headerValues_);
      }

      const VelkoraPluginHttpRequest* Get() const { return &record_; }

    private:
      static const char* const* Pointers(std::vector<const char*>& target,
                                         const std::vector<std::string>& texts)
      {
        target.clear();
        for (const std::string& text : texts)
          target.push_back(text.c_str());
        return target.empty() ? nullptr : target.data();
      }

      // These vectors own the texts that record_ points to. A copy of the object would still point
      // into the original's storage, so it must stay the single local that RunCallback makes of
      // it.
      std::vector<std::string> groups_, argumentNames_, argumentValues_, headerNames_,
          headerValues_;
      std::vector<const char*> groupPointers_, argumentNamePointers_, argumentValuePointers_,
          headerNamePointers_, headerValuePointers_;
      VelkoraPluginHttpRequest record_;
    };
  } // namespace

  // The address of this record is the managerHandle that the plug-in holds, so it must not change.
  // Keeping it behind a unique_ptr lets plugins_ grow without moving it.
  struct PluginHost::LoadedPlugin
  {
    PluginHost* host = nullptr;
    void* handle = nullptr;
    VelkoraPluginContext context;
    PluginInfo info;
    FinalizeFunction finalize = nullptr;
    // Becomes true once the initialize call has returned, whatever its code. It stays false if
    // that call threw, and the destructor then unloads the library without finalizing it.
    bool initialized = false;
  };

  // services_ keeps working with registry_, so registry_ must be declared before it in the class
  // to be constructed first.
  PluginHost::PluginHost(const std::string& serverVersion)
      : serverVersion_(serverVersion), services_(registry_)
  {
  }

  PluginHost::~PluginHost()
  {
    // The last plug-in loaded goes first, and each is finalized and unloaded before the next one
    // is touched. The members outlive this body, so a plug-in can still invoke services while it
    // finalizes.
    for (auto it = plugins_.rbegin(); it != plugins_.rend(); ++it)
    {
      if ((*it)->initialized && (*it)->finalize != nullptr)
        (*it)->finalize();
      // registry_ still holds function pointers into the library at this point. No request or
      // notification may be running now or start later.
      dlclose((*it)->handle);
    }
  }

  VelkoraPluginErrorCode PluginHost::InvokeService(VelkoraPluginContext* context, int32_t service,
                                                   const void* params)
  {
    if (context == nullptr || context->managerHandle == nullptr)
      return 35;
    // The handle is the record that Load stored in the context. The name passed on is the one the
    // host recorded, so a plug-in's registrations and log lines carry that name.
    LoadedPlugin* plugin = static_cast<LoadedPlugin*>(context->managerHandle);
    return plugin->host->services_.Invoke(plugin->info.name, service, params);
  }

  int32_t PluginHost::Load(const std::string& path)
  {
    std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin);
    plugin->host = this;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a later callback.
    // RTLD_LOCAL keeps the entry points, which have the same names in every plug-in, from being
    // bound across libraries.
    plugin->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin->handle == nullptr)
    {
      // dlerror clears its state when read, so the text is fetched once and kept for both the test
      // and the message.
      const char* reason = dlerror();
      throw std::runtime_error("Cannot load the plug-in " + path + ": " +
                               (reason == nullptr ? "unknown error" : reason));
    }

    // From here on the library is open, and a failure before the record reaches plugins_ has to
    // close it.
    try
    {
      InitializeFunction initialize = reinterpret_cast<InitializeFunction>(
          LookupSymbol(plugin->handle, path, "VelkoraPluginInitialize"));
      plugin->finalize = reinterpret_cast<FinalizeFunction>(
          LookupSymbol(plugin->handle, path, "VelkoraPluginFinalize"));
      TextFunction getName = reinterpret_cast<TextFunction>(
          LookupSymbol(plugin->handle, path, "VelkoraPluginGetName"));
      TextFunction getVersion = reinterpret_cast<TextFunction>(
          LookupSymbol(plugin->handle, path, "VelkoraPluginGetVersion"));

      const char* name = getName();
      const char* version = getVersion();
      // The texts are copied, so info does not depend on the library's memory. A plug-in without a
      // name goes by its path, since registrations need some name.
      plugin->info.name = (name == nullptr) ? path : name;
      plugin->info.version = (version == nullptr) ? "" : version;
      plugin->info.path = path;

      plugin->context.managerHandle = plugin.get();
      // Points into serverVersion_, which must stay unchanged as long as plug-ins are loaded.
      plugin->context.serverVersion = serverVersion_.c_str();
      plugin->context.freeMemory = &PluginMemory::Free;
      plugin->context.invokeService = &PluginHost::InvokeService;

      // Taken before the move, which leaves `plugin` null while the record itself stays at the
      // same address.
      LoadedPlugin* loaded = plugin.get();
      // Stored before the initialization runs, so the destructor takes care of the library even
      // when that call throws.
      plugins_.push_back(std::move(plugin));

      SERVER_LOG(Info) << "Initializing the plug-in " << loaded->info.name << " (version "
                       << loaded->info.version << ") from " << path;
      const int32_t result = initialize(&loaded->context);
      loaded->initialized = true; // Finalize is owed even after a failed start-up
      // A failure code is logged and returned, not thrown. Routes and callbacks registered before
      // the failure stay active.
      if (result != 0)
        SERVER_LOG(Error) << "The plug-in " << loaded->info.name << " failed to initialize (code "
                          << result << ")";
      return result;
    }
    catch (...)
    {
      // A null pointer means that plugins_ already owns the record and the destructor will close
      // the library. Closing it here as well would release it twice.
      if (plugin)
        dlclose(plugin->handle);
      throw;
    }
  }

  // Copies in load order, including plug-ins that failed to initialize. plugins_ has no lock, so
  // Load must not run at the same time.
  const std::vector<PluginHost::PluginInfo> PluginHost::GetPlugins() const
  {
    std::vector<PluginInfo> result;
    for (const auto& plugin : plugins_)
      result.push_back(plugin->info);
    return result;
  }

  std::vector<IPluginRoutes::PluginDescription> PluginHost::DescribePlugins() const
  {
    std::vector<PluginDescription> descriptions;
    for (const PluginInfo& plugin : GetPlugins())
    {
      PluginDescription description;
      description.name = plugin.name;
      description.version = plugin.version;
      description.hasDescription = registry_.LookupProperty(description.description, plugin.name,
                                                            VelkoraPluginProperty_Description);
      description.hasRootUri =
          registry_.LookupProperty(description.rootUri, plugin.name, VelkoraPluginProperty_RootUri);
      std::string script;
      description.extendsExplorer =
          registry_.LookupProperty(script, plugin.name, VelkoraPluginProperty_ExplorerScript);
      descriptions.push_back(description);
    }
    return descriptions;
  }

  std::vector<std::pair<std::string, std::string>> PluginHost::GetExplorerScripts() const
  {
    return registry_.GetExplorerScripts();
  }

  bool PluginHost::HandleRequest(RestResponse& response, const RestRequest& request)
  {
    PluginRegistry::Route route;
    std::vector<std::string> groups;
    if (!registry_.FindRoute(route, groups, request.GetPath()))
      return false;

    // Such a request would reach the callback as a GET, which it is not.
    VelkoraPluginHttpMethod method;
    if (!GetMethodNumber(method, request.GetMethod()))
      response.AnswerMethodNotAllowed(GetAllowedMethods(route, request, groups), request);
    else
      RunCallback(response, route, request, method, groups);
    // True means that the path belongs to a plug-in, even when the answer is an error or a 405.
    return true;
  }

  std::string PluginHost::GetAllowedMethods(const PluginRegistry::Route& route,
                                            const RestRequest& request,
                                            const std::vector<std::string>& groups)
  {
    // The plug-in interface cannot say which methods a route takes, but a callback answers a
    // method it does not take with a 405 naming those it does. Only GET is safe to ask with, as
    // HEAD already is: a route that answers it takes GET, and any other method could change data.
    RestResponse probe;
    // The probe has a response of its own, so nothing that the callback writes for the GET reaches
    // the client.
    RunCallback(probe, route, request, VelkoraPluginHttpMethod_Get, groups);
    // A callback that refuses GET with the methods "POST,PUT" leaves status 405 and an Allow
    // header, and "POST,PUT" is returned. Other answers, failures among them, fall through to
    // "GET", as does a 405 without that header.
    if (probe.GetStatus() == 405)
    {
      for (const auto& header : probe.GetHeaders())
      {
        if (header.first == "Allow")
          return header.second;
      }
    }
    return "GET";
  }

  void PluginHost::RunCallback(RestResponse& response, const PluginRegistry::Route& route,
                               const RestRequest& request, VelkoraPluginHttpMethod method,
                               const std::vector<std::string>& groups)
  {
    PluginRequest record(request, method, groups);
    // The answering services refuse a response that was not opened first, so this must come before
    // the callback.
    services_.OpenOutput(&response);
    int32_t result;
    try
    {
      result = route.callback(reinterpret_cast<VelkoraPluginRestOutput*>(&response),
                              request.GetPath().c_str(), record.Get());
    }
    catch (...)
    {
      // A plug-in must not let exceptions out; if one does, the request fails but the server lives.
      result = 1;
    }
    // Reached after an exception too. From here on a handle that the plug-in kept is refused,
    // which matters because the response may soon be gone.
    services_.CloseOutput(&response);

    // A failure code takes precedence over an answer that the callback already gave: the error is
    // written in either case.
    if (result != 0)
    {
      SERVER_LOG(Warning) << "The route " << route.pattern << " of plug-in " << route.plugin
                          << " failed with code " << result << " on " << request.GetPath();
      response.AnswerError(HttpError(HttpError::StatusOfCode(result), result,
                                     "Error in the REST callback of plug-in " + route.plugin),
                           request);
    }
    else if (!response.IsAnswered())
    {
      // Success without an answer would leave the client with nothing, so it is turned into a 500.
      response.AnswerError(
          HttpError(500, 1, "The plug-in " + route.plugin + " did not answer the request"),
          request);
    }
  }

  void PluginHost::NotifyChange(VelkoraPluginChangeType change, VelkoraPluginResourceType resource,
                                const std::string& resourceId)
  {
    // The loop runs over a copy of the list. A callback registered during the loop is first called
    // for the next change.
    for (const auto& callback : registry_.GetChangeCallbacks())
    {
      int32_t result;
      try
      {
        result = callback.second(change, resource, resourceId.c_str());
      }
      catch (...)
      {
        // Counted as a failure with code 1, so that the remaining plug-ins still hear of the
        // change.
        result = 1;
      }
      if (result != 0)
        SERVER_LOG(Warning) << "The change callback of plug-in " << callback.first << " returned "
                            << result << " for change " << change;
    }
  }

  void PluginHost::NotifyStoredInstance(const std::string& dicom, const std::string& instanceId)
  {
    for (const auto& callback : registry_.GetStoredInstanceCallbacks())
    {
      // Uploads through the REST interface come from no DICOM peer: an empty title.
      HostInstance instance{dicom, ""};
      // The instance is a local of this pass, so every callback gets a handle of its own. Services
      // accept it from here until it is taken back.
      services_.LendInstance(&instance);
      int32_t result;
      try
      {
        result = callback.second(reinterpret_cast<const VelkoraPluginDicomInstance*>(&instance),
                                 instanceId.c_str());
      }
      catch (...)
      {
        result = 1;
      }
      // Must come before the instance goes out of scope. Afterwards its address is refused, even
      // though the plug-in may have kept it.
      services_.TakeBackInstance(&instance);
      if (result != 0)
        SERVER_LOG(Warning) << "The stored-instance callback of plug-in " << callback.first
                            << " returned " << result << " for instance " << instanceId;
    }
  }
} // namespace KraleDevServer
