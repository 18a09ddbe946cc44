// Memory that the server hands to plug-ins: allocated here, given back through the context's
// freeMemory.
#pragma once

#include <cstddef>
#include <string>

namespace KraleDevServer
{
  // Process-wide, because the context's `freeMemory` receives nothing but the pointer. Every block
  // is recorded, so that a plug-in that frees twice or frees a foreign pointer gets an error in the
  // log instead of corrupting the heap.
  class PluginMemory
  {
  public:
    // A copy of the bytes (a NUL byte is added after them, so texts can be handed out as C
    // strings). Null for an empty text when `nullWhenEmpty`.
    static void* Copy(const std::string& bytes, bool nullWhenEmpty);

    // The `freeMemory` of every context. Null is accepted and ignored.
    static void Free(void* buffer);

    // Blocks handed out and not yet freed.
    static size_t GetOutstandingCount();

    // Calls of Free with a pointer that was not handed out (or was freed already).
    static size_t GetInvalidFreeCount();
  };
} // namespace KraleDevServer
