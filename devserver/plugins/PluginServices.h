// The numbered services a plug-in invokes through its context: logging, registrations, answers,
// internal REST calls, DICOM conversions, file and HTTP access.
#pragma once

#include "plugins/HostImages.h"

#include "VelkoraPluginInterface.h"

#include <mutex>
#include <set>
#include <string>

namespace KraleDevServer
{
  class IDicomSource;
  class IRestDispatcher;
  class PluginRegistry;
  class RestResponse;
  struct HostInstance;

  class PluginServices
  {
  public:
    PluginServices(PluginRegistry& registry);

    // Both may be set after construction (the routes need the plug-ins, and the other way round).
    void SetDispatcher(IRestDispatcher* dispatcher) { dispatcher_ = dispatcher; }
    void SetDicomSource(IDicomSource* source) { dicomSource_ = source; }

    // The file whose text service 13 hands out, read on each call; empty for "{}".
    void SetConfigurationFile(const std::string& path) { configurationFile_ = path; }

    // Runs one service for the plug-in `plugin`. Never throws: failures become error codes of the
    // plug-in numbering (26 for an unknown service, 35 for a missing parameter...).
    int32_t Invoke(const std::string& plugin, int32_t service, const void* params);

    // Answer handles are the responses of requests in progress: only those the server handed to a
    // callback, and only while that callback runs, are accepted by the answer services.
    void OpenOutput(RestResponse* response);
    void CloseOutput(RestResponse* response);

    // Instances likewise: only those lent to a running stored-instance callback are accepted.
    void LendInstance(const HostInstance* instance);
    void TakeBackInstance(const HostInstance* instance);

    HostImages& GetImages() { return images_; }

  private:
    int32_t Dispatch(const std::string& plugin, int32_t service, const void* params);
    int32_t Log(const std::string& plugin, int32_t service, const void* params);
    int32_t SetProperty(const void* params);
    int32_t RegisterChange(const std::string& plugin, const void* params);
    int32_t RegisterRest(const std::string& plugin, const void* params);
    int32_t AnswerBuffer(const void* params);
    int32_t SendStatus(const void* params);
    int32_t SendMethodNotAllowed(const void* params);
    int32_t RestCall(const char* method, VelkoraPluginMemoryBuffer* target, const char* uri,
                     const void* body, uint32_t bodySize, uint32_t headersCount,
                     const char* const* headersKeys, const char* const* headersValues,
                     bool afterPlugins);
    int32_t GetDicomForInstance(const void* params);
    int32_t ReadFile(const void* params);
    int32_t CallHttpClient(const void* params);
    int32_t DicomToJson(const void* params);
    int32_t CreateDicom(const void* params);
    int32_t GetConfiguration(const void* params);
    int32_t RegisterStoredInstance(const std::string& plugin, const void* params);
    int32_t AccessInstance(int32_t service, const void* params);
    int32_t CompressAndAnswerImage(const void* params);

    // The answer behind a handle, if it is one the server handed out and still unanswered: 0, else
    // the error code for the plug-in.
    int32_t GetUnansweredOutput(RestResponse*& response, VelkoraPluginRestOutput* output);

    PluginRegistry& registry_;
    IRestDispatcher* dispatcher_ = nullptr;
    IDicomSource* dicomSource_ = nullptr;
    std::mutex outputsMutex_;
    std::set<RestResponse*> outputs_;
    std::string configurationFile_;
    std::mutex instancesMutex_;
    std::set<const HostInstance*> instances_;
    HostImages images_;
  };
} // namespace KraleDevServer
