// The one host context of the library, the service invocation built on it, and the host log.
#pragma once

#include "VelkoraPluginInterface.h"

#include <string>

namespace VelkoraPlugins
{
  // Stores the context the server handed to the plug-in; raises ErrorCode_NullPointer for a null
  // context and ErrorCode_BadSequenceOfCalls when a context is already set (the first one stays).
  void SetGlobalContext(VelkoraPluginContext* context);

  bool HasGlobalContext();

  // Raises ErrorCode_BadSequenceOfCalls before SetGlobalContext.
  VelkoraPluginContext* GetGlobalContext();

  // Invokes one numbered service on the global context and returns the host's code unchanged.
  VelkoraPluginErrorCode InvokeService(int32_t service, const void* params);

  // Write to the server's log (services 3, 2 and 1). Without a context the message is dropped
  // silently, so code that may run before the plug-in is initialized can log freely.
  void LogError(const std::string& message);

  void LogWarning(const std::string& message);

  void LogInfo(const std::string& message);
} // namespace VelkoraPlugins
