// The library-wide host context: written once at start-up, before any callback, then only read.
#include "GlobalContext.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Null means that start-up has not happened yet. The context belongs to the host: it is only
  // pointed to and is not released here.
  static VelkoraPluginContext* globalContext_ = nullptr;

  void SetGlobalContext(VelkoraPluginContext* context)
  {
    if (context == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }

    // A second call is refused even with the same pointer, so the context cannot change under code
    // that already uses it.
    if (globalContext_ != nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }

    globalContext_ = context;
  }

  bool HasGlobalContext()
  {
    return globalContext_ != nullptr;
  }

  VelkoraPluginContext* GetGlobalContext()
  {
    if (globalContext_ == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }

    return globalContext_;
  }

  // The host's code is returned untouched for the caller to check. A missing context raises an
  // exception instead, since GetGlobalContext throws.
  VelkoraPluginErrorCode InvokeService(int32_t service, const void* params)
  {
    VelkoraPluginContext* context = GetGlobalContext();
    return context->invokeService(context, service, params);
  }

  static void LogToHost(VelkoraPluginService service, const std::string& message)
  {
    // Tests the pointer directly instead of calling GetGlobalContext, which would throw: a message
    // logged before start-up is dropped silently, and the caller carries on.
    if (globalContext_ != nullptr)
    {
      // A failing log service has nowhere to report to.
      globalContext_->invokeService(globalContext_, service, message.c_str());
    }
  }

  void LogError(const std::string& message)
  {
    LogToHost(VelkoraPluginService_LogError, message);
  }

  void LogWarning(const std::string& message)
  {
    LogToHost(VelkoraPluginService_LogWarning, message);
  }

  void LogInfo(const std::string& message)
  {
    LogToHost(VelkoraPluginService_LogInfo, message);
  }
} // namespace VelkoraPlugins
