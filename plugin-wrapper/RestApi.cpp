// REST and HTTP calls through a temporary server-filled buffer.
#include "RestApi.h"

#include "GlobalContext.h"
#include "MemoryBuffer.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  // Runs REST and HTTP calls with a local MemoryBuffer as the landing place, then copies the
  // answer into the caller's string or JSON value; the buffer frees the host's memory on every way
  // out, exceptions included. A missing resource gives false and leaves "result" as it was, while
  // other failures raise. The DELETE calls expect no answer body, so they use no buffer and check
  // the host's code themselves.
  static bool ToJsonIfAnswered(Json::Value& result, bool found, const MemoryBuffer& answer)
  {
    // A successful call with an empty body returns true and leaves "result" unchanged, because
    // ToJson would raise on an empty buffer. Callers that need to notice this must reset "result"
    // beforehand.
    if (found && !answer.IsEmpty())
    {
      answer.ToJson(result);
    }

    return found;
  }

  // Follows the same split as MemoryBuffer::CheckHttp, without a buffer to reset: success gives
  // true, the two not-found codes give false, the rest are raised.
  static bool CheckDeleteResult(VelkoraPluginErrorCode code)
  {
    if (code == 0)
    {
      return true;
    }
    else if (code == Velkora::ErrorCode_InexistentItem ||
             code == Velkora::ErrorCode_UnknownResource)
    {
      return false;
    }
    else
    {
      throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
    }
  }

  bool RestApiGetString(std::string& result, const std::string& uri, bool applyPlugins)
  {
    MemoryBuffer answer;
    if (!answer.RestApiGet(uri, applyPlugins))
    {
      return false;
    }

    // An empty answer clears "result" here, unlike in the JSON overloads, which keep the old
    // value.
    answer.ToString(result);
    return true;
  }

  bool RestApiGetString(std::string& result, const std::string& uri, const HttpHeaders& headers,
                        bool applyPlugins)
  {
    MemoryBuffer answer;
    if (!answer.RestApiGet(uri, headers, applyPlugins))
    {
      return false;
    }

    answer.ToString(result);
    return true;
  }

  bool RestApiGet(Json::Value& result, const std::string& uri, bool applyPlugins)
  {
    MemoryBuffer answer;
    // The buffer is passed by reference and the request runs while the arguments are evaluated, so
    // the helper sees it already filled.
    return ToJsonIfAnswered(result, answer.RestApiGet(uri, applyPlugins), answer);
  }

  bool RestApiGet(Json::Value& result, const std::string& uri, const HttpHeaders& headers,
                  bool applyPlugins)
  {
    MemoryBuffer answer;
    return ToJsonIfAnswered(result, answer.RestApiGet(uri, headers, applyPlugins), answer);
  }

  bool RestApiPost(std::string& result, const std::string& uri, const void* body, size_t bodySize,
                   bool applyPlugins)
  {
    MemoryBuffer answer;
    if (!answer.RestApiPost(uri, body, bodySize, applyPlugins))
    {
      return false;
    }

    // Unlike RestApiGetString, an empty answer to a POST keeps the previous text of "result" and
    // still returns true.
    if (!answer.IsEmpty())
    {
      answer.ToString(result);
    }

    return true;
  }

  bool RestApiPost(Json::Value& result, const std::string& uri, const void* body, size_t bodySize,
                   bool applyPlugins)
  {
    MemoryBuffer answer;
    return ToJsonIfAnswered(result, answer.RestApiPost(uri, body, bodySize, applyPlugins), answer);
  }

  bool RestApiPost(Json::Value& result, const std::string& uri, const Json::Value& body,
                   bool applyPlugins)
  {
    MemoryBuffer answer;
    // The JSON body is serialized inside MemoryBuffer, which keeps the text alive for the call.
    return ToJsonIfAnswered(result, answer.RestApiPost(uri, body, applyPlugins), answer);
  }

  bool RestApiPut(Json::Value& result, const std::string& uri, const void* body, size_t bodySize,
                  bool applyPlugins)
  {
    MemoryBuffer answer;
    return ToJsonIfAnswered(result, answer.RestApiPut(uri, body, bodySize, applyPlugins), answer);
  }

  bool RestApiPut(Json::Value& result, const std::string& uri, const Json::Value& body,
                  bool applyPlugins)
  {
    MemoryBuffer answer;
    return ToJsonIfAnswered(result, answer.RestApiPut(uri, body, applyPlugins), answer);
  }

  bool RestApiDelete(const std::string& uri, bool applyPlugins)
  {
    // This service takes the URI text itself as its parameter, not a record with a target buffer.
    return CheckDeleteResult(InvokeService(applyPlugins
                                               ? VelkoraPluginService_RestApiDeleteAfterPlugins
                                               : VelkoraPluginService_RestApiDelete,
                                           uri.c_str()));
  }

  bool HttpDelete(const std::string& url, const std::string& username, const std::string& password)
  {
    _VelkoraPluginCallHttpClient params;
    // No buffer is offered for an answer, so there is nothing to free after the call.
    params.target = nullptr;
    params.method = VelkoraPluginHttpMethod_Delete;
    params.url = url.c_str();
    // An empty user name or password is passed as null, as CallHttpClient does for the other
    // methods.
    params.username = username.empty() ? nullptr : username.c_str();
    params.password = password.empty() ? nullptr : password.c_str();
    params.body = nullptr;
    params.bodySize = 0;

    return CheckDeleteResult(InvokeService(VelkoraPluginService_CallHttpClient, &params));
  }
} // namespace VelkoraPlugins
