// Owner of one memory buffer filled by the server, and the services that fill one.
#pragma once

#include "PluginHttpHeaders.h"

#include "VelkoraPluginInterface.h"

#include <json/value.h>

#include <cstddef>
#include <string>

namespace VelkoraPlugins
{
  namespace Internals
  {
    // The host's records carry 32-bit sizes: a larger body is refused before calling the server,
    // after logging "Cannot handle body size > 4GB" (ErrorCode_InternalError).
    uint32_t CheckBodySize(size_t size);
  } // namespace Internals

  // Every filling operation first releases what the buffer held. REST and HTTP calls return
  // false when the server reports the resource missing (codes 7 and 17) and raise any other
  // failure with the host's code unchanged.
  class MemoryBuffer
  {
  private:
    VelkoraPluginMemoryBuffer buffer_;

    bool RestApiPostOrPut(bool isPost, const std::string& uri, const void* body, size_t bodySize,
                          bool applyPlugins);

    bool CallHttpClient(VelkoraPluginHttpMethod method, const std::string& url,
                        const std::string& body, const std::string& username,
                        const std::string& password);

  public:
    MemoryBuffer();

    MemoryBuffer(const MemoryBuffer&) = delete;
    MemoryBuffer& operator=(const MemoryBuffer&) = delete;

    ~MemoryBuffer() { Clear(); }

    // The record handed to services that fill the buffer.
    VelkoraPluginMemoryBuffer* operator*() { return &buffer_; }

    // Null when empty.
    const char* GetData() const { return reinterpret_cast<const char*>(buffer_.data); }

    size_t GetSize() const { return buffer_.data == nullptr ? 0 : buffer_.size; }

    bool IsEmpty() const { return GetSize() == 0; }

    void Clear();

    // Takes over the raw buffer's contents and empties it.
    void Assign(VelkoraPluginMemoryBuffer& other);

    void Swap(MemoryBuffer& other);

    // Hands the contents to the caller, who must free them; the buffer becomes empty.
    VelkoraPluginMemoryBuffer Release();

    void ToString(std::string& target) const;

    // ErrorCode_InternalError when empty; logs and raises ErrorCode_BadFileFormat when the bytes
    // are not JSON.
    void ToJson(Json::Value& target) const;

    // Applied to a filling service's result: raises any failure, after forgetting (not freeing)
    // the contents, which the server has not filled.
    void Check(VelkoraPluginErrorCode code);

    // As Check, but returns false for the not-found codes 7 and 17 and true on success.
    bool CheckHttp(VelkoraPluginErrorCode code);

    // Services 3001 and 3010 ("applyPlugins").
    bool RestApiGet(const std::string& uri, bool applyPlugins);

    // Service 3015.
    bool RestApiGet(const std::string& uri, const HttpHeaders& headers, bool applyPlugins);

    // Services 3002 and 3011.
    bool RestApiPost(const std::string& uri, const void* body, size_t bodySize, bool applyPlugins);

    bool RestApiPost(const std::string& uri, const Json::Value& body, bool applyPlugins);

    // Services 3004 and 3013.
    bool RestApiPut(const std::string& uri, const void* body, size_t bodySize, bool applyPlugins);

    bool RestApiPut(const std::string& uri, const Json::Value& body, bool applyPlugins);

    // Service 18; empty user name and password are sent as null.
    bool HttpGet(const std::string& url, const std::string& username, const std::string& password);

    bool HttpPost(const std::string& url, const std::string& body, const std::string& username,
                  const std::string& password);

    bool HttpPut(const std::string& url, const std::string& body, const std::string& username,
                 const std::string& password);

    // Service 3000: the DICOM file of an instance.
    void GetDicomInstance(const std::string& instanceId);

    // Service 15: a file of the server's file system.
    void ReadFile(const std::string& path);

    // Service 23, without and with pixel data ("image" may be null).
    void CreateDicom(const Json::Value& tags, VelkoraPluginCreateDicomFlags flags);

    void CreateDicom(const Json::Value& tags, const VelkoraPluginImage* image,
                     VelkoraPluginCreateDicomFlags flags);

    // Service 7003: the DICOM form of a worklist query.
    void GetDicomQuery(const VelkoraPluginWorklistQuery* query);

    // Service 21 on the DICOM bytes held; a failing service raises ErrorCode_InternalError.
    void DicomToJson(Json::Value& target, VelkoraPluginDicomToJsonFormat format,
                     VelkoraPluginDicomToJsonFlags flags, uint32_t maxStringLength) const;
  };
} // namespace VelkoraPlugins
