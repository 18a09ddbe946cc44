// Memory that the server hands to plug-ins: allocated here, given back through the context's
// freeMemory.
#include "plugins/PluginMemory.h"

#include "common/ServerLog.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace KraleDevServer
{
  namespace
  {
    std::mutex mutex_;
    std::unordered_set<void*> live_;
    size_t invalidFrees_ = 0;
  } // namespace

  void* PluginMemory::Copy(const std::string& bytes, bool nullWhenEmpty)
  {
    if (bytes.empty() && nullWhenEmpty)
      return nullptr;
    void* buffer = std::malloc(bytes.size() + 1);
    if (buffer == nullptr)
      throw std::bad_alloc();
    std::memcpy(buffer, bytes.data(), bytes.size());
    static_cast<char*>(buffer)[bytes.size()] = '\0';

    std::lock_guard<std::mutex> lock(mutex_);
    live_.insert(buffer);
    return buffer;
  }

  void PluginMemory::Free(void* buffer)
  {
    if (buffer == nullptr)
      return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (live_.erase(buffer) == 0)
      {
        invalidFrees_++;
        // Not under the lock: the log may be listened to by code that looks at this class.
        buffer = nullptr;
      }
    }
    if (buffer == nullptr)
    {
      SERVER_LOG(Error)
          << "A plug-in freed memory that the server did not give it, or freed it twice";
      return;
    }
    std::free(buffer);
  }

  size_t PluginMemory::GetOutstandingCount()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.size();
  }

  size_t PluginMemory::GetInvalidFreeCount()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return invalidFrees_;
  }
} // namespace KraleDevServer
