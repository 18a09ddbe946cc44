// Start-up registrations; a refusal is raised so that the plug-in does not report success.
#include "PluginRegistration.h"

#include "GlobalContext.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Each registration fills a small parameter record, passes it to one host service and hands the
  // code to this check, which raises anything but 0. The records borrow the text pointers of the
  // caller's strings for the length of the call. The global context must be set first, because
  // InvokeService works on it.
  static void Check(VelkoraPluginErrorCode code)
  {
    if (code != 0)
    {
      throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
    }
  }

  void RegisterRestCallback(const std::string& uri, VelkoraPluginRestCallback callback)
  {
    _VelkoraPluginRestCallback params;
    params.pathRegularExpression = uri.c_str();
    params.callback = callback;

    // A refused route stops the caller here, so registrations that follow it are not attempted
    // unless the exception is caught.
    Check(InvokeService(VelkoraPluginService_RegisterRestCallback, &params));
  }

  void RegisterOnChangeCallback(VelkoraPluginOnChangeCallback callback)
  {
    _VelkoraPluginOnChangeCallback params;
    params.callback = callback;

    Check(InvokeService(VelkoraPluginService_RegisterOnChangeCallback, &params));
  }

  void RegisterOnStoredInstanceCallback(VelkoraPluginOnStoredInstanceCallback callback)
  {
    _VelkoraPluginOnStoredInstanceCallback params;
    params.callback = callback;

    Check(InvokeService(VelkoraPluginService_RegisterOnStoredInstanceCallback, &params));
  }

  void SetPluginProperty(const std::string& plugin, VelkoraPluginProperty property,
                         const std::string& value)
  {
    _VelkoraPluginSetPluginProperty params;
    params.plugin = plugin.c_str();
    params.property = property;
    params.value = value.c_str();

    // Both texts are borrowed from the arguments, which outlive this call.
    Check(InvokeService(VelkoraPluginService_SetPluginProperty, &params));
  }
} // namespace VelkoraPlugins
