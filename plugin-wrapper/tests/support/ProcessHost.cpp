// The process-wide fake host of in-process tests.
#include "ProcessHost.h"

#include "GlobalContext.h"

#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

namespace VelkoraPlugins
{
  namespace Testing
  {
    static FakeHost& Install()
    {
      static FakeHost* host = nullptr;
      if (host == nullptr)
      {
        host = new FakeHost; // lives until the process ends, as a server's context does
        SetGlobalContext(host->GetContext());
      }
      return *host;
    }

    FakeHost& GetProcessHost()
    {
      FakeHost& host = Install();
      host.Reset();
      return host;
    }

    FakeHost& GetProcessHostWithLogging()
    {
      FakeHost& host = GetProcessHost();
      static bool logging = false;
      if (!logging)
      {
        Velkora::Logging::InitializePluginContext(host.GetContext());
        logging = true;
      }
      return host;
    }
  } // namespace Testing
} // namespace VelkoraPlugins
