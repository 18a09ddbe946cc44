// The fake host that in-process tests share: installed once as the global context, since the
// wrapper accepts one context per process.
#pragma once

#include "FakeHost.h"

namespace VelkoraPlugins
{
  namespace Testing
  {
    // Installs the host on first use; later calls return the same host with its calls,
    // answers, results and version reset.
    FakeHost& GetProcessHost();

    // The same, with the framework's logging also writing to the host.
    FakeHost& GetProcessHostWithLogging();
  } // namespace Testing
} // namespace VelkoraPlugins
