// A small in-process stand-in for the server's side of the plug-in interface: it hands out a
// context, records every service call decoded from its record, and answers like a server would.
#pragma once

#include "VelkoraPluginInterface.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace VelkoraPlugins
{
  namespace Testing
  {
    // One service invocation; only the fields of its service are filled.
    struct ServiceCall
    {
      int32_t service = 0;
      VelkoraPluginErrorCode result = 0; // what the host answered
      std::string text;     // log message, URI, URL, path, instance id, property value, JSON
      std::string plugin;   // 7
      int32_t property = 0; // 7
      VelkoraPluginRestCallback restCallback = nullptr;       // 1004
      VelkoraPluginOnChangeCallback changeCallback = nullptr; // 1003
      VelkoraPluginRestOutput* output = nullptr;              // 2000, 2003, 2005
      bool hasBody = false;                                   // the body pointer was not null
      std::string body;                                       // 2000, POST and PUT, 18
      size_t bodySize = 0;
      std::string mimeType;       // 2000
      uint16_t status = 0;        // 2003
      std::string allowedMethods; // 2005
      bool hasTarget = false;     // a target buffer was passed
      int32_t httpMethod = 0;     // 18
      bool hasUsername = false;
      std::string username;
      bool hasPassword = false;
      std::string password;
      std::vector<std::pair<std::string, std::string>> headers; // 3015
      bool nullHeaderArrays = false;                            // 3015
      int32_t afterPlugins = 0;                                 // 3015
      int32_t format = 0, flags = 0;                            // 21, 23
      uint32_t maxStringLength = 0;                             // 21
      const void* handle = nullptr; // image (23) or worklist query (7003)
    };

    struct LogEntry
    {
      int32_t service; // 1 info, 2 warning, 3 error
      std::string text;

      bool operator==(const LogEntry& other) const
      {
        return service == other.service && text == other.text;
      }
    };

    // What a REST request received: the callback's result and the answer calls it made.
    struct RestReply
    {
      VelkoraPluginErrorCode result = 0;
      std::vector<ServiceCall> answers;
    };

    class FakeHost
    {
    private:
      struct Answer
      {
        VelkoraPluginErrorCode code;
        std::string body;
      };

      VelkoraPluginContext context_;
      std::string serverVersion_;
      mutable std::mutex mutex_;
      std::vector<ServiceCall> calls_;
      std::map<std::pair<int32_t, std::string>, Answer> answers_;
      std::map<int32_t, VelkoraPluginErrorCode> results_;
      std::map<std::string, VelkoraPluginRestCallback> routes_;    // kept by ClearCalls
      std::vector<VelkoraPluginOnChangeCallback> changeCallbacks_; // kept by ClearCalls
      VelkoraPluginErrorCode missingCode_;
      bool recordBodies_;
      bool recording_;

      static VelkoraPluginErrorCode InvokeService(VelkoraPluginContext* context, int32_t service,
                                                  const void* params);

      VelkoraPluginErrorCode Handle(int32_t service, const void* params);

      VelkoraPluginErrorCode Decode(ServiceCall& call, const void* params);

      VelkoraPluginErrorCode Fill(VelkoraPluginMemoryBuffer* target, int32_t service,
                                  const std::string& key);

      VelkoraPluginErrorCode GetResult(int32_t service) const;

    public:
      explicit FakeHost(const std::string& serverVersion = "mainline");

      FakeHost(const FakeHost&) = delete;
      FakeHost& operator=(const FakeHost&) = delete;

      VelkoraPluginContext* GetContext() { return &context_; }

      // Not thread-safe: only between tests.
      void SetServerVersion(const std::string& version);

      // Services filling a target (3000, 3001, 3002, 3003 and their pairs, 3015, 15, 18, 21, 23,
      // 7003) answer by key: the URI, URL, path, instance id, DICOM bytes (21) or JSON (23); the
      // empty key for 7003. A body is only copied to the target when "code" is 0.
      void SetAnswer(int32_t service, const std::string& key, VelkoraPluginErrorCode code,
                     const std::string& body = "");

      // The code of a key without answer; 17 (unknown resource) unless set.
      void SetMissingCode(VelkoraPluginErrorCode code);

      // The result of the other services (logs, registrations, answers); 0 unless set.
      void SetResult(int32_t service, VelkoraPluginErrorCode code);

      // Keep only the size of bodies (benchmarks), or record nothing at all.
      void SetRecordBodies(bool record);

      void SetRecording(bool record);

      std::vector<ServiceCall> GetCalls() const;

      std::vector<ServiceCall> GetCalls(int32_t service) const;

      std::vector<int32_t> GetServiceNumbers() const;

      std::vector<LogEntry> GetLogs() const;

      void ClearCalls();

      // Back to a fresh host: no calls, answers, results or registrations, version "mainline",
      // recording on.
      void Reset();

      // The last callback accepted for exactly this path, or null.
      VelkoraPluginRestCallback FindRestCallback(const std::string& uri) const;

      // The change callbacks accepted, in order of registration.
      std::vector<VelkoraPluginOnChangeCallback> GetChangeCallbacks() const;

      // Calls the route's callback as the server would, with a request record of this method,
      // body and headers; the reply holds the answer calls made under this request's handle.
      RestReply HandleRequest(VelkoraPluginHttpMethod method, const std::string& uri,
                              const std::string& body = "",
                              const std::vector<std::pair<std::string, std::string>>& headers = {});

      // The same on a given callback.
      RestReply
      CallRestCallback(VelkoraPluginRestCallback callback, VelkoraPluginHttpMethod method,
                       const std::string& uri, const std::string& body = "",
                       const std::vector<std::pair<std::string, std::string>>& headers = {});

      // Memory handed out through targets and texts, over all hosts of the process.
      static size_t CountLiveAllocations();

      // Calls of freeMemory on a pointer that is not (or no longer) handed out.
      static size_t CountBadFrees();

      static void FreeMemory(void* buffer);
    };
  } // namespace Testing
} // namespace VelkoraPlugins
