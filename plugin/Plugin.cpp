// The plug-in's face towards the server: the four exported entry points, the start-up sequence
// and the check, once the server has started, that the web-viewer plug-in is installed.
#include "EmbeddedResources.h"
#include "ServeEmbeddedFile.h"

#include "Core/VelkoraException.h"
#include "GlobalContext.h"
#include "PluginRegistration.h"
#include "RestApi.h"
#include "RestCallbackProtection.h"

#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include <cstdio>
#include <cstring>

// The only symbols the library exports; everything else is hidden at compile time and kept
// local by the linker's version script.
#define KRALE_PLUGIN_EXPORT __attribute__((visibility("default")))

namespace
{
  const char* const PLUGIN_NAME = "krale-halvorin";
  const char* const PLUGIN_VERSION = "mainline";

  const int MINIMAL_MAJOR = 1;
  const int MINIMAL_MINOR = 0;
  const int MINIMAL_REVISION = 0;

  // Stricter than the wrapper's check: three numbers are required, so "1.12" is refused.
  bool IsServerVersionSupported(const char* version)
  {
    if (strcmp(version, "mainline") == 0)
    {
      return true;
    }

    int major, minor, revision;
    if (sscanf(version, "%4d.%4d.%4d", &major, &minor, &revision) != 3)
    {
      return false;
    }

    if (major != MINIMAL_MAJOR)
    {
      return major > MINIMAL_MAJOR;
    }

    if (minor != MINIMAL_MINOR)
    {
      return minor > MINIMAL_MINOR;
    }

    return revision >= MINIMAL_REVISION;
  }

  VelkoraPluginErrorCode OnChangeCallback(VelkoraPluginChangeType changeType,
                                          VelkoraPluginResourceType resourceType,
                                          const char* resourceId)
  {
    if (changeType != VelkoraPluginChangeType_VelkoraStarted)
    {
      return 0;
    }

    try
    {
      // Our viewer reads its CT slices through the web-viewer plug-in's JPEG route.
      Json::Value info;
      if (!VelkoraPlugins::RestApiGet(info, "/plugins/web-viewer", false))
      {
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_InternalError,
            "The Krale MPR RT viewer requires the Velkora Web Viewer plugin to be installed", true);
      }

      return 0;
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "Exception: " << e.What();
      return e.GetErrorCode();
    }
    catch (...)
    {
      const VelkoraPluginErrorCode code =
          VelkoraPlugins::Internals::ConvertCurrentExceptionToErrorCode();
      LOG(ERROR) << "Exception: "
                 << Velkora::EnumerationToString(static_cast<Velkora::ErrorCode>(code));
      return code;
    }
  }

  void RegisterEverything()
  {
    std::string explorer;
    EmbeddedResources::GetFileResource(explorer, EmbeddedResources::EXPLORER_EXTENSION);
    VelkoraPlugins::SetPluginProperty(PLUGIN_NAME, VelkoraPluginProperty_ExplorerScript, explorer);

    // The server matches route patterns as regular expressions: the dots are escaped, so that
    // only the files' own names match.
    VelkoraPlugins::RegisterRestCallback<
        ServeEmbeddedFile<EmbeddedResources::HALVORIN_MODULE_LOADER>>(
        "/krale-halvorin/HalvorinWasm\\.js");
    VelkoraPlugins::RegisterRestCallback<ServeEmbeddedFile<EmbeddedResources::HALVORIN_MODULE>>(
        "/krale-halvorin/HalvorinWasm\\.wasm");
    VelkoraPlugins::RegisterRestCallback<ServeEmbeddedFile<EmbeddedResources::HALVORIN_LAUNCHER>>(
        "/krale-halvorin/HalvorinWasmApp\\.js");
    VelkoraPlugins::RegisterRestCallback<ServeEmbeddedFile<EmbeddedResources::VIEWER_PAGE>>(
        "/krale-halvorin/index\\.html");
    VelkoraPlugins::RegisterRestCallback<ServeEmbeddedFile<EmbeddedResources::JQUERY>>(
        "/krale-halvorin/libs/jquery-3\\.4\\.1\\.min\\.js");
    VelkoraPlugins::RegisterRestCallback<ServeEmbeddedFile<EmbeddedResources::AXIOS>>(
        "/krale-halvorin/libs/axios-0\\.19\\.0\\.min\\.js");

    VelkoraPlugins::RegisterOnChangeCallback(OnChangeCallback);
  }

  int32_t Initialize(VelkoraPluginContext* context)
  {
    VelkoraPlugins::SetGlobalContext(context);
    Velkora::Logging::InitializePluginContext(context);

    const char* version = (context->serverVersion == nullptr ? "" : context->serverVersion);
    if (!IsServerVersionSupported(version))
    {
      LOG(ERROR) << "Your version of Velkora (" << version << ") must be above " << MINIMAL_MAJOR
                 << "." << MINIMAL_MINOR << "." << MINIMAL_REVISION << " to run this plugin";
      return -1;
    }

    try
    {
      RegisterEverything();
    }
    catch (...)
    {
      LOG(ERROR) << "Exception while initializing the Krale Web viewer plugin";
      return -1;
    }

    return 0;
  }
} // namespace

extern "C"
{
  KRALE_PLUGIN_EXPORT int32_t VelkoraPluginInitialize(VelkoraPluginContext* context)
  {
    try
    {
      return Initialize(context);
    }
    catch (...)
    {
      // A null context, or a second initialization: nothing may cross into the server.
      return -1;
    }
  }

  KRALE_PLUGIN_EXPORT void VelkoraPluginFinalize()
  {
    // The served files are static data and the server owns the registrations.
  }

  KRALE_PLUGIN_EXPORT const char* VelkoraPluginGetName()
  {
    return PLUGIN_NAME;
  }

  KRALE_PLUGIN_EXPORT const char* VelkoraPluginGetVersion()
  {
    return PLUGIN_VERSION;
  }
}
