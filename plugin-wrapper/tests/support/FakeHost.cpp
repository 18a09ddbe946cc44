// The fake host's decoding of service records and its bookkeeping of handed-out memory.
#include "FakeHost.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>

namespace VelkoraPlugins
{
  namespace Testing
  {
    namespace
    {
      // Guards allocations_, which belongs to the process and not to one host, because FreeMemory
      // receives only a pointer and cannot tell whose it is. Allocate takes this lock while Handle
      // already holds mutex_, so code that holds this one must not go on to take mutex_.
      std::mutex allocationsMutex_;
      std::set<void*> allocations_;
      // Atomic because CountBadFrees reads it without the lock.
      std::atomic<size_t> badFrees_(0);

      // Copies the content into new memory and enters it in allocations_, so that FreeMemory will
      // accept it and CountLiveAllocations will see it. With terminate set, one byte is added for
      // the closing zero: "first" takes 6 bytes.
      void* Allocate(const std::string& content, bool terminate)
      {
        const size_t size = content.size() + (terminate ? 1 : 0);
        // malloc(0) may return null, so at least one byte is asked for.
        void* p = malloc(size == 0 ? 1 : size);
        if (!content.empty())
        {
          memcpy(p, content.data(), content.size());
        }

        if (terminate)
        {
          reinterpret_cast<char*>(p)[content.size()] = '\0';
        }

        std::lock_guard<std::mutex> lock(allocationsMutex_);
        allocations_.insert(p);
        return p;
      }

      // Building a std::string from null is undefined, so null becomes the empty text. Where the
      // difference matters, Decode keeps a flag beside the text, such as hasUsername.
      std::string Text(const char* s)
      {
        return s == nullptr ? std::string() : std::string(s);
      }

      // Copies by size and does not stop at a zero byte, so a binary body keeps its full length.
      // Null data gives an empty string whatever the size says.
      std::string Bytes(const void* data, size_t size)
      {
        return data == nullptr ? std::string()
                               : std::string(reinterpret_cast<const char*>(data), size);
      }

      // Answer handles are never dereferenced: a distinct number per request is enough, and unlike
      // a stack address it is never reused by a later request.
      std::atomic<uintptr_t> nextRequest_(1);
    } // namespace

    // The context keeps raw pointers to this object and to the characters of serverVersion_, so
    // the host must stay at one address for as long as its context is in use.
    FakeHost::FakeHost(const std::string& serverVersion)
        : serverVersion_(serverVersion), missingCode_(17), recordBodies_(true), recording_(true)
    {
      context_.managerHandle = this;
      context_.serverVersion = serverVersion_.c_str();
      context_.freeMemory = FreeMemory;
      context_.invokeService = InvokeService;
    }

    // The context holds a plain function pointer, which cannot carry an object. managerHandle, set
    // to this in the constructor, leads the call back to its host.
    VelkoraPluginErrorCode FakeHost::InvokeService(VelkoraPluginContext* context, int32_t service,
                                                   const void* params)
    {
      return reinterpret_cast<FakeHost*>(context->managerHandle)->Handle(service, params);
    }

    void FakeHost::FreeMemory(void* buffer)
    {
      {
        // The entry is erased before the memory is freed. In the other order, another thread could
        // get the same address from malloc and enter it, and this erase would then drop a live
        // allocation. A null pointer is looked up like any other and counts as a bad free.
        std::lock_guard<std::mutex> lock(allocationsMutex_);
        if (allocations_.erase(buffer) == 0)
        {
          badFrees_++;
          return; // never free what this host did not hand out, nor twice
        }
      }

      free(buffer);
    }

    // The count spans the whole process and Reset does not touch it, so tests compare it with a
    // count taken beforehand, as in liveBefore_ + 1.
    size_t FakeHost::CountLiveAllocations()
    {
      std::lock_guard<std::mutex> lock(allocationsMutex_);
      return allocations_.size();
    }

    size_t FakeHost::CountBadFrees()
    {
      return badFrees_;
    }

    // Gives 0 unless SetResult has planned another code. Handle holds mutex_ when this runs, so it
    // must not be locked again here.
    VelkoraPluginErrorCode FakeHost::GetResult(int32_t service) const
    {
      std::map<int32_t, VelkoraPluginErrorCode>::const_iterator it = results_.find(service);
      return it == results_.end() ? 0 : it->second;
    }

    // Finds the planned answer by service and key together. The target is written only when the
    // code is 0; for a missing key or a failing answer it keeps what the caller put there. Like
    // GetResult, it runs under the lock taken by Handle.
    VelkoraPluginErrorCode FakeHost::Fill(VelkoraPluginMemoryBuffer* target, int32_t service,
                                          const std::string& key)
    {
      std::map<std::pair<int32_t, std::string>, Answer>::const_iterator it =
          answers_.find(std::make_pair(service, key));
      if (it == answers_.end())
      {
        return missingCode_;
      }

      // Deletes have no body to receive and pass a null target.
      if (it->second.code == 0 && target != nullptr)
      {
        // An empty answer is a null buffer, as a server hands out nothing to free.
        if (it->second.body.empty())
        {
          target->data = nullptr;
          target->size = 0;
        }
        else
        {
          // This memory has no closing zero, so readers must go by the size.
          target->data = Allocate(it->second.body, false);
          target->size = static_cast<uint32_t>(it->second.body.size());
        }
      }

      return it->second.code;
    }

    VelkoraPluginErrorCode FakeHost::Decode(ServiceCall& call, const void* params)
    {
      const int32_t service = call.service;

      switch (service)
      {
      case VelkoraPluginService_LogInfo:
      case VelkoraPluginService_LogWarning:
      case VelkoraPluginService_LogError:
        call.text = Text(reinterpret_cast<const char*>(params));
        return GetResult(service);

      case VelkoraPluginService_SetPluginProperty:
      {
        const _VelkoraPluginSetPluginProperty& p =
            *reinterpret_cast<const _VelkoraPluginSetPluginProperty*>(params);
        call.plugin = Text(p.plugin);
        call.property = p.property;
        call.text = Text(p.value);
        return GetResult(service);
      }

      case VelkoraPluginService_RegisterOnChangeCallback:
        call.changeCallback =
            reinterpret_cast<const _VelkoraPluginOnChangeCallback*>(params)->callback;
        return GetResult(service);

      case VelkoraPluginService_RegisterRestCallback:
      {
        const _VelkoraPluginRestCallback& p =
            *reinterpret_cast<const _VelkoraPluginRestCallback*>(params);
        call.text = Text(p.pathRegularExpression);
        call.restCallback = p.callback;
        return GetResult(service);
      }

      case VelkoraPluginService_AnswerBuffer:
      {
        const _VelkoraPluginAnswerBuffer& p =
            *reinterpret_cast<const _VelkoraPluginAnswerBuffer*>(params);
        call.output = p.output;
        call.hasBody = (p.answer != nullptr);
        call.bodySize = p.answerSize;
        if (recordBodies_)
        {
          call.body = Bytes(p.answer, p.answerSize);
        }
        call.mimeType = Text(p.mimeType);
        return GetResult(service);
      }

      case VelkoraPluginService_SendHttpStatusCode:
      {
        const _VelkoraPluginSendHttpStatusCode& p =
            *reinterpret_cast<const _VelkoraPluginSendHttpStatusCode*>(params);
        call.output = p.output;
        call.status = p.status;
        return GetResult(service);
      }

      case VelkoraPluginService_SendMethodNotAllowed:
      {
        const _VelkoraPluginSendMethodNotAllowed& p =
            *reinterpret_cast<const _VelkoraPluginSendMethodNotAllowed*>(params);
        call.output = p.output;
        call.allowedMethods = Text(p.allowedMethods);
        return GetResult(service);
      }

      case VelkoraPluginService_RestApiGet:
      case VelkoraPluginService_RestApiGetAfterPlugins:
      {
        const _VelkoraPluginRestApiGet& p =
            *reinterpret_cast<const _VelkoraPluginRestApiGet*>(params);
        call.text = Text(p.uri);
        call.hasTarget = (p.target != nullptr);
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_RestApiGet2:
      {
        const _VelkoraPluginRestApiGet2& p =
            *reinterpret_cast<const _VelkoraPluginRestApiGet2*>(params);
        call.text = Text(p.uri);
        call.hasTarget = (p.target != nullptr);
        call.nullHeaderArrays = (p.headersKeys == nullptr && p.headersValues == nullptr);
        for (uint32_t i = 0; i < p.headersCount; i++)
        {
          call.headers.push_back(std::make_pair(Text(p.headersKeys[i]), Text(p.headersValues[i])));
        }
        call.afterPlugins = p.afterPlugins;
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_RestApiPost:
      case VelkoraPluginService_RestApiPostAfterPlugins:
      case VelkoraPluginService_RestApiPut:
      case VelkoraPluginService_RestApiPutAfterPlugins:
      {
        const _VelkoraPluginRestApiPostPut& p =
            *reinterpret_cast<const _VelkoraPluginRestApiPostPut*>(params);
        call.text = Text(p.uri);
        call.hasTarget = (p.target != nullptr);
        call.hasBody = (p.body != nullptr);
        call.bodySize = p.bodySize;
        call.body = Bytes(p.body, p.bodySize);
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_RestApiDelete:
      case VelkoraPluginService_RestApiDeleteAfterPlugins:
        call.text = Text(reinterpret_cast<const char*>(params));
        return Fill(nullptr, service, call.text);

      case VelkoraPluginService_GetDicomForInstance:
      {
        const _VelkoraPluginGetDicomForInstance& p =
            *reinterpret_cast<const _VelkoraPluginGetDicomForInstance*>(params);
        call.text = Text(p.instanceId);
        call.hasTarget = (p.target != nullptr);
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_ReadFile:
      {
        const _VelkoraPluginReadFile& p = *reinterpret_cast<const _VelkoraPluginReadFile*>(params);
        call.text = Text(p.path);
        call.hasTarget = (p.target != nullptr);
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_CallHttpClient:
      {
        const _VelkoraPluginCallHttpClient& p =
            *reinterpret_cast<const _VelkoraPluginCallHttpClient*>(params);
        call.text = Text(p.url);
        call.hasTarget = (p.target != nullptr);
        call.httpMethod = p.method;
        call.hasUsername = (p.username != nullptr);
        call.username = Text(p.username);
        call.hasPassword = (p.password != nullptr);
        call.password = Text(p.password);
        call.hasBody = (p.body != nullptr);
        call.bodySize = p.bodySize;
        call.body = Bytes(p.body, p.bodySize);
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_DicomBufferToJson:
      {
        const _VelkoraPluginDicomToJson& p =
            *reinterpret_cast<const _VelkoraPluginDicomToJson*>(params);
        call.body = Bytes(p.buffer, p.size);
        call.hasBody = (p.buffer != nullptr);
        call.format = p.format;
        call.flags = p.flags;
        call.maxStringLength = p.maxStringLength;
        call.text = Text(p.instanceId);
        std::map<std::pair<int32_t, std::string>, Answer>::const_iterator it =
            answers_.find(std::make_pair(service, call.body));
        if (it == answers_.end())
        {
          return missingCode_;
        }
        if (it->second.code == 0)
        {
          *p.result = reinterpret_cast<char*>(Allocate(it->second.body, true));
        }
        return it->second.code;
      }

      case VelkoraPluginService_GetConfiguration:
      {
        // Answered by the key "", with the text handed out whatever the code, as a careless
        // server may: whoever asked must free it either way.
        const _VelkoraPluginRetrieveDynamicString& p =
            *reinterpret_cast<const _VelkoraPluginRetrieveDynamicString*>(params);
        std::map<std::pair<int32_t, std::string>, Answer>::const_iterator it =
            answers_.find(std::make_pair(service, std::string()));
        if (it == answers_.end())
        {
          return missingCode_;
        }
        *p.result = reinterpret_cast<char*>(Allocate(it->second.body, true));
        return it->second.code;
      }

      case VelkoraPluginService_CreateDicom:
      {
        const _VelkoraPluginCreateDicom& p =
            *reinterpret_cast<const _VelkoraPluginCreateDicom*>(params);
        call.text = Text(p.json);
        call.hasTarget = (p.target != nullptr);
        call.handle = p.pixelData;
        call.flags = p.flags;
        return Fill(p.target, service, call.text);
      }

      case VelkoraPluginService_WorklistGetDicomQuery:
      {
        const _VelkoraPluginWorklistQueryOperation& p =
            *reinterpret_cast<const _VelkoraPluginWorklistQueryOperation*>(params);
        call.handle = p.query;
        call.hasTarget = (p.target != nullptr);
        call.hasBody = (p.dicom != nullptr || p.size != 0 || p.answers != nullptr);
        return Fill(p.target, service, "");
      }

      default:
        return 26; // unknown plug-in service
      }
    }

    // Service calls are decoded and recorded one at a time under mutex_, so handlers may call from
    // several threads. For the same reason no callback may run while this lock is held: its own
    // service calls would need the lock again.
    VelkoraPluginErrorCode FakeHost::Handle(int32_t service, const void* params)
    {
      ServiceCall call;
      call.service = service;

      std::lock_guard<std::mutex> lock(mutex_);
      call.result = Decode(call, params);
      // A registration takes effect only if it is accepted. After SetResult(1004, 2) the call is
      // still recorded, with result 2, but no route is added. Registering the same text again
      // replaces its callback.
      if (call.result == 0 && service == VelkoraPluginService_RegisterRestCallback)
      {
        routes_[call.text] = call.restCallback;
      }
      if (call.result == 0 && service == VelkoraPluginService_RegisterOnChangeCallback)
      {
        changeCallbacks_.push_back(call.changeCallback);
      }
      // With recording off, later calls are missing from GetLogs and from the answers of
      // CallRestCallback too, as both read calls_. Registrations and planned results keep working.
      if (recording_)
      {
        calls_.push_back(call);
      }
      return call.result;
    }

    void FakeHost::SetServerVersion(const std::string& version)
    {
      serverVersion_ = version;
      // Assigning may move the characters of the string, so the pointer in the context has to be
      // taken again.
      context_.serverVersion = serverVersion_.c_str();
    }

    // Setting the same service and key again replaces the earlier answer.
    void FakeHost::SetAnswer(int32_t service, const std::string& key, VelkoraPluginErrorCode code,
                             const std::string& body)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answers_[std::make_pair(service, key)] = Answer{code, body};
    }

    void FakeHost::SetMissingCode(VelkoraPluginErrorCode code)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      missingCode_ = code;
    }

    // Reaches the services that end in GetResult, such as logs, registrations and REST answers.
    // Those that end in Fill take their code from SetAnswer or the missing code.
    void FakeHost::SetResult(int32_t service, VelkoraPluginErrorCode code)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_[service] = code;
    }

    void FakeHost::SetRecordBodies(bool record)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      recordBodies_ = record;
    }

    void FakeHost::SetRecording(bool record)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      recording_ = record;
    }

    std::vector<ServiceCall> FakeHost::GetCalls() const
    {
      std::lock_guard<std::mutex> lock(mutex_);
      return calls_;
    }

    std::vector<ServiceCall> FakeHost::GetCalls(int32_t service) const
    {
      std::vector<ServiceCall> result;
      std::lock_guard<std::mutex> lock(mutex_);
      for (const ServiceCall& call : calls_)
      {
        if (call.service == service)
        {
          result.push_back(call);
        }
      }
      return result;
    }

    std::vector<int32_t> FakeHost::GetServiceNumbers() const
    {
      std::vector<int32_t> result;
      std::lock_guard<std::mutex> lock(mutex_);
      for (const ServiceCall& call : calls_)
      {
        result.push_back(call.service);
      }
      return result;
    }

    std::vector<LogEntry> FakeHost::GetLogs() const
    {
      std::vector<LogEntry> result;
      std::lock_guard<std::mutex> lock(mutex_);
      for (const ServiceCall& call : calls_)
      {
        // Relies on the number of the warning service lying between the other two. The service
        // number doubles as the level of the entry.
        if (call.service >= VelkoraPluginService_LogInfo &&
            call.service <= VelkoraPluginService_LogError)
        {
          result.push_back(LogEntry{call.service, call.text});
        }
      }
      return result;
    }

    void FakeHost::ClearCalls()
    {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.clear();
    }

    // Forgets what earlier tests planned, registered and recorded. The allocations, the count of
    // bad frees and the request numbers belong to the process and carry on.
    void FakeHost::Reset()
    {
      SetServerVersion("mainline");
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.clear();
      answers_.clear();
      results_.clear();
      routes_.clear();
      changeCallbacks_.clear();
      missingCode_ = 17;
      recordBodies_ = true;
      recording_ = true;
    }

    VelkoraPluginRestCallback FakeHost::FindRestCallback(const std::string& uri) const
    {
      // As the server does: the registered texts are regular expressions of whole URIs.
      std::lock_guard<std::mutex> lock(mutex_);
      // The first match in the order of routes_ wins. The expression must cover the whole URI, so
      // "/route/one" does not take "/route/one/more".
      for (const auto& route : routes_)
      {
        if (std::regex_match(uri, std::regex(route.first, std::regex::ECMAScript)))
        {
          return route.second;
        }
      }
      return nullptr;
    }

    std::vector<VelkoraPluginOnChangeCallback> FakeHost::GetChangeCallbacks() const
    {
      std::lock_guard<std::mutex> lock(mutex_);
      return changeCallbacks_;
    }

    // Builds a request, runs the callback and gathers the answers it sent. The request points into
    // the caller's strings and into local arrays, so a handler must copy whatever it needs after
    // returning.
    RestReply
    FakeHost::CallRestCallback(VelkoraPluginRestCallback callback, VelkoraPluginHttpMethod method,
                               const std::string& uri, const std::string& body,
                               const std::vector<std::pair<std::string, std::string>>& headers)
    {
      std::vector<const char*> keys, values;
      for (const std::pair<std::string, std::string>& header : headers)
      {
        keys.push_back(header.first.c_str());
        values.push_back(header.second.c_str());
      }

      VelkoraPluginHttpRequest request;
      memset(&request, 0, sizeof(request));
      request.method = method;
      request.body = body.empty() ? nullptr : body.data();
      request.bodySize = static_cast<uint32_t>(body.size());
      request.headersCount = static_cast<uint32_t>(headers.size());
      // No headers are passed as null arrays with count 0, a form that GetHttpHeaders accepts.
      request.headersKeys = keys.empty() ? nullptr : keys.data();
      request.headersValues = values.empty() ? nullptr : values.data();

      // The first request gets 0x10, the second 0x20 and so on; counting from 1 keeps the handle
      // from being null.
      VelkoraPluginRestOutput* output =
          reinterpret_cast<VelkoraPluginRestOutput*>(nextRequest_.fetch_add(1) * 16);

      RestReply reply;
      // mutex_ is not held here, because the handler's answers come back through Handle, which
      // locks it.
      reply.result = callback(output, uri.c_str(), &request);

      std::lock_guard<std::mutex> lock(mutex_);
      for (const ServiceCall& call : calls_)
      {
        // The handle picks this request's answers out of a list shared with other requests, which
        // may be running at the same time.
        if (call.output == output)
        {
          reply.answers.push_back(call);
        }
      }
      return reply;
    }

    // FindRestCallback has released mutex_ before the callback runs. A URI without a route gives
    // 17 and no answers.
    RestReply
    FakeHost::HandleRequest(VelkoraPluginHttpMethod method, const std::string& uri,
                            const std::string& body,
                            const std::vector<std::pair<std::string, std::string>>& headers)
    {
      VelkoraPluginRestCallback callback = FindRestCallback(uri);
      if (callback == nullptr)
      {
        RestReply reply;
        reply.result = 17;
        return reply;
      }

      return CallRestCallback(callback, method, uri, body, headers);
    }
  } // namespace Testing
} // namespace VelkoraPlugins
