// Events that the viewer module sends to the page it runs in.
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace WebAssemblyWindowEvents
  {
    // Dispatches a CustomEvent named `name` (no detail, neither bubbling nor cancelable) on the
    // page's `window`. Without a `window` (a worker, or a test harness without one) the event is
    // dropped with a console warning: reporting must never become a failure of its own.
    void Dispatch(const std::string& name);
  } // namespace WebAssemblyWindowEvents
} // namespace VelkoraKrale
