// Server-filled buffers: ownership, conversions and the services that fill them.
#include "MemoryBuffer.h"

#include "GlobalContext.h"
#include "JsonToolbox.h"
#include "VelkoraString.h"

#include "Core/VelkoraException.h"

#include <limits>

namespace VelkoraPlugins
{
  namespace Internals
  {
    // Fetches data from the host into a raw buffer record and keeps that memory until it is freed,
    // replaced or handed over. A filling method empties the buffer, builds a parameter record that
    // points at buffer_, invokes one service and passes the returned code to Check or CheckHttp,
    // which turn a failure into an exception or, for a missing resource, into false. The parameter
    // records borrow their pointers from arguments and locals, which must therefore live until the
    // service returns. DicomToJson goes the other way: it reads the bytes held and leaves them in
    // place.
    uint32_t CheckBodySize(size_t size)
    {
      // The limit itself is accepted: 4294967295 bytes pass, 4294967296 are refused. Without this
      // test the cast below would wrap, turning 4294967296 into 0.
      if (size > std::numeric_limits<uint32_t>::max())
      {
        LogError("Cannot handle body size > 4GB");
        throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError);
      }

      return static_cast<uint32_t>(size);
    }
  } // namespace Internals

  // The pointer returned belongs to "text", so the string must outlive the service call that
  // receives it.
  static const char* NullIfEmpty(const std::string& text)
  {
    return text.empty() ? nullptr : text.c_str();
  }

  // A null pointer marks the buffer as owning nothing, which lets Clear and the destructor run on
  // a buffer that was never filled.
  MemoryBuffer::MemoryBuffer()
  {
    buffer_.data = nullptr;
    buffer_.size = 0;
  }

  void MemoryBuffer::Clear()
  {
    // The context is asked for only when there is memory to free, so an empty buffer can be
    // destroyed before SetGlobalContext. Resetting the fields afterwards makes a second call do
    // nothing.
    if (buffer_.data != nullptr)
    {
      GetGlobalContext()->freeMemory(buffer_.data);
      buffer_.data = nullptr;
      buffer_.size = 0;
    }
  }

  void MemoryBuffer::Assign(VelkoraPluginMemoryBuffer& other)
  {
    // The old contents are freed before the record is overwritten, as their pointer would
    // otherwise be lost. Emptying "other" afterwards leaves a single owner, so the memory is not
    // freed twice.
    Clear();
    buffer_ = other;
    other.data = nullptr;
    other.size = 0;
  }

  void MemoryBuffer::Swap(MemoryBuffer& other)
  {
    // Only the two records change places: nothing is freed, so no context is needed.
    std::swap(buffer_, other.buffer_);
  }

  VelkoraPluginMemoryBuffer MemoryBuffer::Release()
  {
    // Copied before the reset, so the caller gets the pointer while the destructor later finds
    // null and frees nothing.
    VelkoraPluginMemoryBuffer result = buffer_;
    buffer_.data = nullptr;
    buffer_.size = 0;
    return result;
  }

  void MemoryBuffer::ToString(std::string& target) const
  {
    if (IsEmpty())
    {
      target.clear();
    }
    else
    {
      // The explicit length keeps zero bytes inside the contents, which matters for binary data
      // such as DICOM files.
      target.assign(GetData(), GetSize());
    }
  }

  void MemoryBuffer::ToJson(Json::Value& target) const
  {
    if (IsEmpty())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot parse an empty memory buffer as JSON", false);
    }

    // ReadJson changes its target only after a successful parse, so "target" keeps its earlier
    // value when this raises.
    if (!ReadJson(target, GetData(), GetSize()))
    {
      LogError("Cannot convert some memory buffer to JSON");
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }
  }

  // Expects Clear to have run before the service was invoked, as the filling methods here do.
  // Contents still held from before a failed call would be forgotten without being freed.
  void MemoryBuffer::Check(VelkoraPluginErrorCode code)
  {
    if (code != 0)
    {
      // On failure the server has filled nothing that could be freed.
      buffer_.data = nullptr;
      buffer_.size = 0;
      throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
    }
  }

  bool MemoryBuffer::CheckHttp(VelkoraPluginErrorCode code)
  {
    if (code == 0)
    {
      return true;
    }

    // Reset before the codes are told apart, so the buffer is empty both when this returns false
    // and when it raises.
    buffer_.data = nullptr;
    buffer_.size = 0;

    if (code == Velkora::ErrorCode_InexistentItem || code == Velkora::ErrorCode_UnknownResource)
    {
      return false;
    }

    throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
  }

  bool MemoryBuffer::RestApiGet(const std::string& uri, bool applyPlugins)
  {
    Clear();

    _VelkoraPluginRestApiGet params;
    params.target = &buffer_;
    params.uri = uri.c_str();

    // Here the choice of service carries "applyPlugins"; the overload with headers uses one
    // service and a flag in its record instead.
    return CheckHttp(InvokeService(applyPlugins ? VelkoraPluginService_RestApiGetAfterPlugins
                                                : VelkoraPluginService_RestApiGet,
                                   &params));
  }

  bool MemoryBuffer::RestApiGet(const std::string& uri, const HttpHeaders& headers,
                                bool applyPlugins)
  {
    Clear();

    // Must stay a named local: the record below points into its arrays, which in turn point into
    // the strings of "headers".
    PluginHttpHeaders arrays(headers);

    _VelkoraPluginRestApiGet2 params;
    params.target = &buffer_;
    params.uri = uri.c_str();
    params.headersCount = arrays.GetSize();
    params.headersKeys = arrays.GetKeys();
    params.headersValues = arrays.GetValues();
    params.afterPlugins = applyPlugins ? 1 : 0;

    return CheckHttp(InvokeService(VelkoraPluginService_RestApiGet2, &params));
  }

  bool MemoryBuffer::RestApiPostOrPut(bool isPost, const std::string& uri, const void* body,
                                      size_t bodySize, bool applyPlugins)
  {
    // Checked before Clear, so a body that is too large leaves the previous contents untouched.
    const uint32_t size = Internals::CheckBodySize(bodySize);

    // "body" must not point into this same buffer, because its memory is released here, before the
    // service reads the body.
    Clear();

    _VelkoraPluginRestApiPostPut params;
    params.target = &buffer_;
    params.uri = uri.c_str();
    params.body = body;
    params.bodySize = size;

    VelkoraPluginService service;
    // The two flags select one of four services: isPost false with applyPlugins true gives
    // RestApiPutAfterPlugins.
    if (isPost)
    {
      service = applyPlugins ? VelkoraPluginService_RestApiPostAfterPlugins
                             : VelkoraPluginService_RestApiPost;
    }
    else
    {
      service = applyPlugins ? VelkoraPluginService_RestApiPutAfterPlugins
                             : VelkoraPluginService_RestApiPut;
    }

    return CheckHttp(InvokeService(service, &params));
  }

  bool MemoryBuffer::RestApiPost(const std::string& uri, const void* body, size_t bodySize,
                                 bool applyPlugins)
  {
    return RestApiPostOrPut(true, uri, body, bodySize, applyPlugins);
  }

  bool MemoryBuffer::RestApiPost(const std::string& uri, const Json::Value& body, bool applyPlugins)
  {
    // Holds the serialized body until the call returns, since only a pointer to it is passed on. A
    // null JSON value is sent as the four characters "null", not as an empty body.
    std::string s;
    WriteFastJson(s, body);
    return RestApiPostOrPut(true, uri, s.data(), s.size(), applyPlugins);
  }

  bool MemoryBuffer::RestApiPut(const std::string& uri, const void* body, size_t bodySize,
                                bool applyPlugins)
  {
    return RestApiPostOrPut(false, uri, body, bodySize, applyPlugins);
  }

  bool MemoryBuffer::RestApiPut(const std::string& uri, const Json::Value& body, bool applyPlugins)
  {
    std::string s;
    WriteFastJson(s, body);
    return RestApiPostOrPut(false, uri, s.data(), s.size(), applyPlugins);
  }

  bool MemoryBuffer::CallHttpClient(VelkoraPluginHttpMethod method, const std::string& url,
                                    const std::string& body, const std::string& username,
                                    const std::string& password)
  {
    // Same order as in RestApiPostOrPut: the size is checked first, so a refusal keeps the old
    // contents.
    const uint32_t size = Internals::CheckBodySize(body.size());

    Clear();

    _VelkoraPluginCallHttpClient params;
    params.target = &buffer_;
    params.method = method;
    params.url = url.c_str();
    // User name and password are tested separately, so a user name with an empty password is sent
    // with a null password only.
    params.username = NullIfEmpty(username);
    params.password = NullIfEmpty(password);
    params.body = body.empty() ? nullptr : body.data();
    params.bodySize = size;

    return CheckHttp(InvokeService(VelkoraPluginService_CallHttpClient, &params));
  }

  bool MemoryBuffer::HttpGet(const std::string& url, const std::string& username,
                             const std::string& password)
  {
    // The empty body becomes a null pointer with size 0 in CallHttpClient, so a GET carries no
    // body.
    return CallHttpClient(VelkoraPluginHttpMethod_Get, url, "", username, password);
  }

  bool MemoryBuffer::HttpPost(const std::string& url, const std::string& body,
                              const std::string& username, const std::string& password)
  {
    return CallHttpClient(VelkoraPluginHttpMethod_Post, url, body, username, password);
  }

  bool MemoryBuffer::HttpPut(const std::string& url, const std::string& body,
                             const std::string& username, const std::string& password)
  {
    return CallHttpClient(VelkoraPluginHttpMethod_Put, url, body, username, password);
  }

  void MemoryBuffer::GetDicomInstance(const std::string& instanceId)
  {
    Clear();

    _VelkoraPluginGetDicomForInstance params;
    params.target = &buffer_;
    params.instanceId = instanceId.c_str();

    // Check rather than CheckHttp: an unknown instance is raised as an exception here, not
    // reported as false.
    Check(InvokeService(VelkoraPluginService_GetDicomForInstance, &params));
  }

  void MemoryBuffer::ReadFile(const std::string& path)
  {
    Clear();

    _VelkoraPluginReadFile params;
    params.target = &buffer_;
    params.path = path.c_str();

    Check(InvokeService(VelkoraPluginService_ReadFile, &params));
  }

  void MemoryBuffer::CreateDicom(const Json::Value& tags, VelkoraPluginCreateDicomFlags flags)
  {
    // The three arguments select the overload with an image, where null stands for no pixel data.
    CreateDicom(tags, nullptr, flags);
  }

  void MemoryBuffer::CreateDicom(const Json::Value& tags, const VelkoraPluginImage* image,
                                 VelkoraPluginCreateDicomFlags flags)
  {
    Clear();

    // Declared at function level because params.json points into it until the service has
    // returned.
    std::string json;
    WriteFastJson(json, tags);

    _VelkoraPluginCreateDicom params;
    params.target = &buffer_;
    params.json = json.c_str();
    params.pixelData = image;
    params.flags = flags;

    Check(InvokeService(VelkoraPluginService_CreateDicom, &params));
  }

  void MemoryBuffer::GetDicomQuery(const VelkoraPluginWorklistQuery* query)
  {
    Clear();

    _VelkoraPluginWorklistQueryOperation params;
    params.query = query;
    // The fields this operation does not use are set to null or zero, so the record holds no
    // indeterminate values.
    params.dicom = nullptr;
    params.size = 0;
    params.answers = nullptr;
    params.target = &buffer_;

    Check(InvokeService(VelkoraPluginService_WorklistGetDicomQuery, &params));
  }

  void MemoryBuffer::DicomToJson(Json::Value& target, VelkoraPluginDicomToJsonFormat format,
                                 VelkoraPluginDicomToJsonFlags flags,
                                 uint32_t maxStringLength) const
  {
    // Starts as null so that a service failing before it writes a result leaves no stray pointer
    // to wrap below.
    char* text = nullptr;

    _VelkoraPluginDicomToJson params;
    params.result = &text;
    // The document is passed as bytes through "buffer" and "size", so no instance is named.
    params.instanceId = nullptr;
    params.buffer = buffer_.data;
    params.size = buffer_.size;
    params.format = format;
    params.flags = flags;
    params.maxStringLength = maxStringLength;

    const VelkoraPluginErrorCode code =
        InvokeService(VelkoraPluginService_DicomBufferToJson, &params);

    // Wrapped before the code is examined, so the text has an owner on the success and failure
    // paths alike.
    VelkoraString answer(text);
    if (code != 0)
    {
      // Whatever a failing service left is not an answer: free it and report the failure.
      answer.Clear();
    }

    // Also the failure path: after Clear there is no text to parse, and the exception comes from
    // this call instead of carrying the host's code.
    answer.ToJson(target);
  }
} // namespace VelkoraPlugins
