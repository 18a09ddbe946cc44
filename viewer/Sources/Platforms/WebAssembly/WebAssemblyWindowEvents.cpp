// Events that the viewer module sends to the page it runs in, through a small inline script.
#include "Platforms/WebAssembly/WebAssemblyWindowEvents.h"

#include <emscripten/emscripten.h>

// A JavaScript exception thrown here would bypass the C++ handlers of the exports, so the script
// checks what it uses instead of trusting that a page is around.
// clang-format off
EM_JS(void, KraleDispatchWindowEvent, (const char* name), {
  const eventName = UTF8ToString(name);
  if (typeof window === 'undefined' || typeof window.dispatchEvent !== 'function' ||
      typeof CustomEvent !== 'function') {
    console.warn('No window to dispatch the event ' + eventName + ' to');
    return;
  }
  window.dispatchEvent(new CustomEvent(eventName, { bubbles: false, cancelable: false }));
});
// clang-format on

namespace VelkoraKrale
{
  namespace WebAssemblyWindowEvents
  {
    void Dispatch(const std::string& name)
    {
      KraleDispatchWindowEvent(name.c_str());
    }
  } // namespace WebAssemblyWindowEvents
} // namespace VelkoraKrale
