// The numbered services a plug-in invokes through its context: logging, registrations, answers,
// internal REST calls, DICOM conversions, file and HTTP access.
#include "plugins/PluginServices.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/IDicomSource.h"
#include "dicom/TagJsonWriter.h"
#include "http/IRestDispatcher.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "plugins/DicomCreator.h"
#include "plugins/HostErrorCodes.h"
#include "plugins/HostInstance.h"
#include "plugins/PluginMemory.h"
#include "plugins/PluginRegistry.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <httplib.h>
#include <json/json.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace KraleDevServer
{
  using namespace HostErrorCodes;

  namespace
  {
    // What a failed internal REST answer means to the plug-in.
    int32_t CodeOfResponse(const RestResponse& response)
    {
      // A specific code is passed on as it is, while 0 and -1 leave the decision to the HTTP
      // status. Code 17 is returned as 17, but code -1 with status 404 becomes
      // CODE_UNKNOWN_RESOURCE.
      if (response.GetCode() > 0 || response.GetCode() < -1)
        return response.GetCode();
      switch (response.GetStatus())
      {
      case 400:
        return 8;
      case 401:
        return 29;
      case 403:
        return 45;
      case 404:
        return CODE_UNKNOWN_RESOURCE;
      case 405:
        return 8;
      case 406:
        return 34;
      case 415:
        return 3000;
      // Also reached by redirects, since RestCall treats everything outside 200 to 299 as a
      // failure.
      default:
        return CODE_INTERNAL;
      }
    }

    void FillBuffer(VelkoraPluginMemoryBuffer& target, const std::string& bytes)
    {
      // The plug-in owns the copy and gives it back through freeMemory. Empty bytes give null and
      // size 0, so there is nothing to free. The size leaves out the NUL byte that Copy appends.
      target.data = PluginMemory::Copy(bytes, true);
      target.size = static_cast<uint32_t>(bytes.size());
    }

    const char* MethodName(VelkoraPluginHttpMethod method)
    {
      switch (method)
      {
      case VelkoraPluginHttpMethod_Get:
        return "GET";
      case VelkoraPluginHttpMethod_Post:
        return "POST";
      case VelkoraPluginHttpMethod_Put:
        return "PUT";
      case VelkoraPluginHttpMethod_Delete:
        return "DELETE";
      default:
        // Null marks a number outside the four methods, and CallHttpClient turns it into an error
        // code.
        return nullptr;
      }
    }
    // The tag JSON of DICOM bytes, as a text handed to the plug-in: 0, or 15 for bytes that are
    // not DICOM.
    int32_t WriteTagJson(char*& result, const std::string& bytes,
                         VelkoraPluginDicomToJsonFormat format, int flags, uint32_t maxStringLength)
    {
      std::string error;
      std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadBuffer(error, bytes);
      if (!file)
        return CODE_BAD_FILE_FORMAT;
      // Done before writing, so that the texts reach the JSON in UTF-8 whatever character set the
      // file uses.
      DicomFileLoader::ConvertToUtf8(*file);

      TagJsonWriter writer;
      // The cast relies on both enumerations using the same numbers, so a format added to one must
      // be added to the other.
      writer.SetFormat(static_cast<TagJsonWriter::Format>(format));
      writer.SetMaxStringLength(maxStringLength);
      // ConvertBinaryToNull wins: with both flags set, binary values are not included.
      writer.SetIncludeBinary((flags & VelkoraPluginDicomToJsonFlags_IncludeBinary) != 0 &&
                              (flags & VelkoraPluginDicomToJsonFlags_ConvertBinaryToNull) == 0);
      writer.SetIncludePrivateTags((flags & VelkoraPluginDicomToJsonFlags_IncludePrivateTags) != 0);
      writer.SetIncludeUnknownTags((flags & VelkoraPluginDicomToJsonFlags_IncludeUnknownTags) != 0);
      writer.SetIncludePixelData((flags & VelkoraPluginDicomToJsonFlags_IncludePixelData) != 0);

      Json::Value json;
      writer.Write(json, *file->getDataset());
      Json::StreamWriterBuilder builder;
      builder["indentation"] = "   ";
      // Passing false means that the plug-in gets a real string, which it must free, and not null
      // on success.
      result = static_cast<char*>(PluginMemory::Copy(Json::writeString(builder, json), false));
      return 0;
    }
  } // namespace

  PluginServices::PluginServices(PluginRegistry& registry) : registry_(registry) {}

  // outputs_ holds the addresses that plug-ins may answer through at the moment. RunCallback pairs
  // each call of this with CloseOutput.
  void PluginServices::OpenOutput(RestResponse* response)
  {
    std::lock_guard<std::mutex> lock(outputsMutex_);
    outputs_.insert(response);
  }

  // Must be called before the response is destroyed. A later response could get the same address,
  // and a stale entry would make an old handle look valid.
  void PluginServices::CloseOutput(RestResponse* response)
  {
    std::lock_guard<std::mutex> lock(outputsMutex_);
    outputs_.erase(response);
  }

  int32_t PluginServices::GetUnansweredOutput(RestResponse*& response,
                                              VelkoraPluginRestOutput* output)
  {
    // The handle comes from the plug-in and may be stale, so it is just compared with the open
    // outputs here. It is dereferenced after it has been found among them.
    response = reinterpret_cast<RestResponse*>(output);
    {
      std::lock_guard<std::mutex> lock(outputsMutex_);
      if (outputs_.count(response) == 0)
        return CODE_PARAMETER_OUT_OF_RANGE;
    }
    // The lock is no longer held, so this relies on the response staying open until the callback
    // returns. A second answer gets CODE_BAD_SEQUENCE, and the first one stands.
    return response->IsAnswered() ? CODE_BAD_SEQUENCE : 0;
  }

  int32_t PluginServices::Invoke(const std::string& plugin, int32_t service, const void* params)
  {
    // Exceptions stop here and become codes, because the caller is plug-in code behind a plain
    // function pointer.
    try
    {
      return Dispatch(plugin, service, params);
    }
    catch (const HttpError& error)
    {
      // Code 0 would read as success to the plug-in, so it is replaced.
      return error.GetCode() != 0 ? error.GetCode() : CODE_INTERNAL;
    }
    catch (const std::bad_alloc&)
    {
      // This handler has to stand before the one for std::exception, which is a base of
      // std::bad_alloc and would catch it first. PluginMemory::Copy throws it when a buffer cannot
      // be allocated.
      return 4;
    }
    catch (const std::exception& error)
    {
      SERVER_LOG(Error) << "Service " << service << " of plug-in " << plugin
                        << " failed: " << error.what();
      return CODE_INTERNAL;
    }
    catch (...)
    {
      return CODE_INTERNAL;
    }
  }

  int32_t PluginServices::Dispatch(const std::string& plugin, int32_t service, const void* params)
  {
    // Checked once for all services, so the handlers below can read their record without testing
    // the pointer again.
    if (params == nullptr)
      return CODE_NULL_POINTER;

    // The service number alone decides which type `params` is cast to. A number paired with the
    // wrong record type would be misread without any error.
    switch (service)
    {
    case VelkoraPluginService_LogInfo:
    case VelkoraPluginService_LogWarning:
    case VelkoraPluginService_LogError:
      return Log(plugin, service, params);
    case VelkoraPluginService_SetPluginProperty:
      return SetProperty(params);
    case VelkoraPluginService_RegisterOnChangeCallback:
      return RegisterChange(plugin, params);
    case VelkoraPluginService_RegisterRestCallback:
      return RegisterRest(plugin, params);
    case VelkoraPluginService_AnswerBuffer:
      return AnswerBuffer(params);
    case VelkoraPluginService_SendHttpStatusCode:
      return SendStatus(params);
    case VelkoraPluginService_SendMethodNotAllowed:
      return SendMethodNotAllowed(params);

    case VelkoraPluginService_RestApiGet:
    case VelkoraPluginService_RestApiGetAfterPlugins:
    {
      const auto* p = static_cast<const _VelkoraPluginRestApiGet*>(params);
      // The two services share one record and differ in the last argument, which goes to the
      // dispatcher unchanged.
      return RestCall("GET", p->target, p->uri, nullptr, 0, 0, nullptr, nullptr,
                      service == VelkoraPluginService_RestApiGetAfterPlugins);
    }
    case VelkoraPluginService_RestApiGet2:
    {
      const auto* p = static_cast<const _VelkoraPluginRestApiGet2*>(params);
      // Here the choice about plug-ins is a field of the record and not a service number of its
      // own.
      return RestCall("GET", p->target, p->uri, nullptr, 0, p->headersCount, p->headersKeys,
                      p->headersValues, p->afterPlugins != 0);
    }
    case VelkoraPluginService_RestApiPost:
    case VelkoraPluginService_RestApiPostAfterPlugins:
    case VelkoraPluginService_RestApiPut:
    case VelkoraPluginService_RestApiPutAfterPlugins:
    {
      const auto* p = static_cast<const _VelkoraPluginRestApiPostPut*>(params);
      // Four services share this record, so the method and the plug-in choice are recovered from
      // the number. RestApiPutAfterPlugins gives post = false and after = true, hence a "PUT" with
      // afterPlugins set.
      const bool post = (service == VelkoraPluginService_RestApiPost ||
                         service == VelkoraPluginService_RestApiPostAfterPlugins);
      const bool after = (service == VelkoraPluginService_RestApiPostAfterPlugins ||
                          service == VelkoraPluginService_RestApiPutAfterPlugins);
      return RestCall(post ? "POST" : "PUT", p->target, p->uri, p->body, p->bodySize, 0, nullptr,
                      nullptr, after);
    }
    case VelkoraPluginService_RestApiDelete:
    case VelkoraPluginService_RestApiDeleteAfterPlugins:
      // For a deletion `params` is the URI text itself, not a record. There is no target, so the
      // body of the answer is dropped.
      return RestCall("DELETE", nullptr, static_cast<const char*>(params), nullptr, 0, 0, nullptr,
                      nullptr, service == VelkoraPluginService_RestApiDeleteAfterPlugins);

    case VelkoraPluginService_GetDicomForInstance:
      return GetDicomForInstance(params);
    case VelkoraPluginService_ReadFile:
      return ReadFile(params);
    case VelkoraPluginService_CallHttpClient:
      return CallHttpClient(params);
    case VelkoraPluginService_DicomBufferToJson:
      return DicomToJson(params);
    case VelkoraPluginService_CreateDicom:
      return CreateDicom(params);
    case VelkoraPluginService_GetConfiguration:
      return GetConfiguration(params);
    case VelkoraPluginService_RegisterOnStoredInstanceCallback:
      return RegisterStoredInstance(plugin, params);
    case VelkoraPluginService_GetInstanceRemoteAet:
    case VelkoraPluginService_GetInstanceJson:
    case VelkoraPluginService_GetInstanceSimplifiedJson:
      return AccessInstance(service, params);
    case VelkoraPluginService_CompressAndAnswerImage:
      return CompressAndAnswerImage(params);
    case VelkoraPluginService_GetImagePixelFormat:
    case VelkoraPluginService_GetImageWidth:
    case VelkoraPluginService_GetImageHeight:
    case VelkoraPluginService_GetImagePitch:
    case VelkoraPluginService_GetImageBuffer:
    case VelkoraPluginService_UncompressImage:
    case VelkoraPluginService_FreeImage:
    case VelkoraPluginService_CompressImage:
    case VelkoraPluginService_CreateImage:
    case VelkoraPluginService_CreateImageAccessor:
    case VelkoraPluginService_DecodeDicomImage:
      // One object serves all of these and reads the parameters itself, so image handles are
      // shared between the calls.
      return images_.Invoke(service, params);
    case VelkoraPluginService_WorklistGetDicomQuery:
      // This server has no worklist service, so it never handed out a query to read.
      return CODE_NOT_IMPLEMENTED;

    default:
      // A plug-in may ask for a service that this server does not have. It gets a code it can
      // react to, and the log tells which number was asked for.
      SERVER_LOG(Warning) << "Plug-in " << plugin << " invoked the unknown service " << service;
      return CODE_UNKNOWN_SERVICE;
    }
  }

  int32_t PluginServices::Log(const std::string& plugin, int32_t service, const void* params)
  {
    const char* message = static_cast<const char*>(params);
    // Dispatch sends three service numbers here, so what is neither an error nor a warning is an
    // information message.
    const LogLevel level = (service == VelkoraPluginService_LogError)     ? LogLevel_Error
                           : (service == VelkoraPluginService_LogWarning) ? LogLevel_Warning
                                                                          : LogLevel_Info;
    ServerLog::Write(level, plugin, message);
    return 0;
  }

  int32_t PluginServices::SetProperty(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginSetPluginProperty*>(params);
    if (p->plugin == nullptr || p->value == nullptr)
      return CODE_NULL_POINTER;
    // The value is stored under the name given in the record, not under the name of the calling
    // plug-in. LookupProperty must be asked with that same name.
    registry_.SetProperty(p->plugin, p->property, p->value);
    return 0;
  }

  int32_t PluginServices::RegisterChange(const std::string& plugin, const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginOnChangeCallback*>(params);
    // Refused here because NotifyChange calls the stored pointer without testing it.
    if (p->callback == nullptr)
      return CODE_NULL_POINTER;
    registry_.AddChangeCallback(plugin, p->callback);
    return 0;
  }

  int32_t PluginServices::RegisterRest(const std::string& plugin, const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginRestCallback*>(params);
    if (p->pathRegularExpression == nullptr || p->callback == nullptr)
      return CODE_NULL_POINTER;
    // Caught here to report a bad pattern with a code of its own. Invoke would turn the exception
    // into CODE_INTERNAL.
    try
    {
      registry_.AddRoute(plugin, p->pathRegularExpression, p->callback);
    }
    catch (const std::regex_error&)
    {
      SERVER_LOG(Error) << "Plug-in " << plugin
                        << " registered a bad route pattern: " << p->pathRegularExpression;
      return CODE_PARAMETER_OUT_OF_RANGE;
    }
    SERVER_LOG(Info) << "Plug-in " << plugin << " registered the route "
                     << p->pathRegularExpression;
    return 0;
  }

  int32_t PluginServices::AnswerBuffer(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginAnswerBuffer*>(params);
    RestResponse* response = nullptr;
    // 0 means that the response is open and unanswered. The same test guards the other answering
    // services, before they change anything.
    if (const int32_t code = GetUnansweredOutput(response, p->output))
      return code;
    if (p->answer == nullptr && p->answerSize != 0)
      return CODE_NULL_POINTER;
    // Built with an explicit length, because an answer may contain NUL bytes. With size 0 the
    // pointer is not read and may be null.
    const std::string body = (p->answerSize == 0)
                                 ? std::string()
                                 : std::string(static_cast<const char*>(p->answer), p->answerSize);
    response->Answer(body, p->mimeType == nullptr ? "application/octet-stream" : p->mimeType);
    return 0;
  }

  int32_t PluginServices::SendStatus(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginSendHttpStatusCode*>(params);
    RestResponse* response = nullptr;
    if (const int32_t code = GetUnansweredOutput(response, p->output))
      return code;
    // 100 and 599 are accepted, 99 and 600 are refused, and after a refusal the plug-in can still
    // answer.
    if (p->status < 100 || p->status > 599)
      return CODE_PARAMETER_OUT_OF_RANGE;
    response->AnswerStatus(p->status);
    return 0;
  }

  int32_t PluginServices::SendMethodNotAllowed(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginSendMethodNotAllowed*>(params);
    RestResponse* response = nullptr;
    if (const int32_t code = GetUnansweredOutput(response, p->output))
      return code;
    // Tested before the status is set, so a refused call does not leave a 405 without its header.
    if (p->allowedMethods == nullptr)
      return CODE_NULL_POINTER;
    response->AnswerStatus(405);
    // GetAllowedMethods in PluginHost looks for exactly this header name when it probes a route.
    response->AddHeader("Allow", p->allowedMethods);
    return 0;
  }

  int32_t PluginServices::RestCall(const char* method, VelkoraPluginMemoryBuffer* target,
                                   const char* uri, const void* body, uint32_t bodySize,
                                   uint32_t headersCount, const char* const* headersKeys,
                                   const char* const* headersValues, bool afterPlugins)
  {
    // A missing target is accepted for DELETE alone, and a missing body or header array when its
    // count is 0.
    if (uri == nullptr || (target == nullptr && std::string(method) != "DELETE") ||
        (body == nullptr && bodySize != 0) ||
        (headersCount != 0 && (headersKeys == nullptr || headersValues == nullptr)))
      return CODE_NULL_POINTER;
    // Internal requests need a dispatcher, and a plug-in that calls before one is set gets a
    // sequence error.
    if (dispatcher_ == nullptr)
      return CODE_BAD_SEQUENCE;

    std::unique_ptr<RestRequest> request;
    // The try block covers just the construction of the request, so an HttpError here means a URI
    // that could not be accepted. One thrown later, by the dispatcher, goes to Invoke and keeps
    // its own code.
    try
    {
      request.reset(new RestRequest(method, uri));
    }
    catch (const HttpError&)
    {
      return CODE_URI_SYNTAX;
    }
    for (uint32_t i = 0; i < headersCount; i++)
    {
      // A null entry ends the call before anything has been dispatched.
      if (headersKeys[i] == nullptr || headersValues[i] == nullptr)
        return CODE_NULL_POINTER;
      request->SetHeader(headersKeys[i], headersValues[i]);
    }
    if (bodySize > 0)
      request->SetBody(std::string(static_cast<const char*>(body), bodySize));

    RestResponse response;
    // No lock of this class is held here. The internal request may run a plug-in route that
    // invokes services in turn, and a held lock could block it.
    dispatcher_->Dispatch(response, *request, afterPlugins);
    // On failure the target is not written, so the plug-in must go by the returned code before it
    // reads or frees the buffer.
    if (response.GetStatus() < 200 || response.GetStatus() >= 300)
      return CodeOfResponse(response);
    if (target != nullptr)
      FillBuffer(*target, response.GetBody());
    return 0;
  }

  int32_t PluginServices::GetDicomForInstance(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginGetDicomForInstance*>(params);
    if (p->target == nullptr || p->instanceId == nullptr)
      return CODE_NULL_POINTER;
    if (dicomSource_ == nullptr)
      return CODE_BAD_SEQUENCE;
    std::string bytes;
    // False means an unknown instance. A file that cannot be read throws instead, and Invoke turns
    // that into a code.
    if (!dicomSource_->ReadInstanceFile(bytes, p->instanceId))
      return CODE_UNKNOWN_RESOURCE;
    FillBuffer(*p->target, bytes);
    return 0;
  }

  int32_t PluginServices::ReadFile(const void* params)
  {
    // The plug-in runs inside the server with the server's rights; the path is its own choice,
    // never text from a request.
    const auto* p = static_cast<const _VelkoraPluginReadFile*>(params);
    if (p->target == nullptr || p->path == nullptr)
      return CODE_NULL_POINTER;
    std::ifstream file(p->path, std::ios::binary);
    if (!file)
      return CODE_INEXISTENT_FILE;
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration. The file is read into memory as a whole.
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    if (file.bad())
      return CODE_INEXISTENT_FILE;
    FillBuffer(*p->target, bytes);
    return 0;
  }

  int32_t PluginServices::CallHttpClient(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginCallHttpClient*>(params);
    const char* method = MethodName(p->method);
    if (p->url == nullptr || (p->body == nullptr && p->bodySize != 0))
      return CODE_NULL_POINTER;
    if (method == nullptr)
      return CODE_PARAMETER_OUT_OF_RANGE;
    // A deletion may go without a target, as in RestCall. The other methods need somewhere to put
    // the answer.
    if (p->target == nullptr && p->method != VelkoraPluginHttpMethod_Delete)
      return CODE_NULL_POINTER;

    // "scheme://host[:port]" goes to the client, the rest is the request's path.
    static const std::regex pattern("^(https?://[^/?#]+)([^#]*)$", std::regex::icase);
    std::smatch match;
    const std::string url(p->url);
    // Group 1 is the scheme with host and port, group 2 the path with its query, such as "/a?b=1".
    // A URL with a "#" part or another scheme does not match. The scheme may be in capitals.
    if (!std::regex_match(url, match, pattern))
      return CODE_URI_SYNTAX;
    // A URL that ends after the host has an empty group 2, and a request needs at least "/".
    const std::string path = match[2].str().empty() ? "/" : match[2].str();

    httplib::Client client(match[1].str());
    // Both limits are in seconds. The calling thread waits here, so a callback that uses this
    // service holds up its own request or notification.
    client.set_connection_timeout(10);
    client.set_read_timeout(60);
    // A null user name means no authentication, and a null password next to a user name counts as
    // an empty one.
    if (p->username != nullptr)
      client.set_basic_auth(p->username, p->password == nullptr ? "" : p->password);

    const std::string body = (p->bodySize == 0)
                                 ? std::string()
                                 : std::string(static_cast<const char*>(p->body), p->bodySize);
    // The last branch can only be DELETE, because other numbers were refused above. The body goes
    // out with POST and PUT.
    httplib::Result result = (p->method == VelkoraPluginHttpMethod_Get) ? client.Get(path.c_str())
                             : (p->method == VelkoraPluginHttpMethod_Post)
                                 ? client.Post(path.c_str(), body, "application/octet-stream")
                             : (p->method == VelkoraPluginHttpMethod_Put)
                                 ? client.Put(path.c_str(), body, "application/octet-stream")
                                 : client.Delete(path.c_str());

    // An empty result means that no HTTP response arrived, for example after a failed connection
    // or a timeout.
    if (!result)
      return CODE_NETWORK;
    if (result->status == 404)
      return CODE_UNKNOWN_RESOURCE;
    if (result->status == 401)
      return 29;
    // Redirects end up here too, as the client does not follow them unless told to. A 302 is
    // therefore reported as CODE_NETWORK.
    if (result->status < 200 || result->status >= 300)
      return CODE_NETWORK;
    if (p->target != nullptr)
      FillBuffer(*p->target, result->body);
    return 0;
  }

  int32_t PluginServices::DicomToJson(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginDicomToJson*>(params);
    if (p->result == nullptr || (p->buffer == nullptr && p->size != 0))
      return CODE_NULL_POINTER;
    *p->result = nullptr;
    // The result was set to null above, so after this or a later failure there is no pointer to
    // free. The range test also keeps unknown numbers out of the cast in WriteTagJson, and it
    // needs the formats to be numbered without gaps.
    if (p->format < VelkoraPluginDicomToJsonFormat_Full ||
        p->format > VelkoraPluginDicomToJsonFormat_Simplify)
      return CODE_PARAMETER_OUT_OF_RANGE;

    return WriteTagJson(*p->result, std::string(static_cast<const char*>(p->buffer), p->size),
                        p->format, p->flags, p->maxStringLength);
  }

  int32_t PluginServices::CreateDicom(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginCreateDicom*>(params);
    if (p->target == nullptr || p->json == nullptr)
      return CODE_NULL_POINTER;
    if (p->pixelData != nullptr)
      return CODE_NOT_IMPLEMENTED; // this server makes no pixel data from an image handle
    // The two flags are passed as separate booleans, and other bits in `flags` have no effect
    // here.
    const std::string file = DicomCreator::Create(
        p->json, (p->flags & VelkoraPluginCreateDicomFlags_DecodeDataUriScheme) != 0,
        (p->flags & VelkoraPluginCreateDicomFlags_GenerateIdentifiers) != 0);
    FillBuffer(*p->target, file);
    return 0;
  }

  int32_t PluginServices::GetConfiguration(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginRetrieveDynamicString*>(params);
    if (p->result == nullptr)
      return CODE_NULL_POINTER;
    *p->result = nullptr;
    // Without a configuration file the plug-in gets an empty JSON object, which it can parse like
    // any other configuration.
    std::string text = "{}";
    if (!configurationFile_.empty())
    {
      std::ifstream file(configurationFile_, std::ios::binary);
      if (!file)
        return CODE_INEXISTENT_FILE;
      // The text is handed over as it stands in the file, without being parsed. The file is read
      // anew on each call, so later edits are seen.
      text.assign((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      if (file.bad())
        return CODE_INEXISTENT_FILE;
    }
    *p->result = static_cast<char*>(PluginMemory::Copy(text, false));
    return 0;
  }

  int32_t PluginServices::RegisterStoredInstance(const std::string& plugin, const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginOnStoredInstanceCallback*>(params);
    // NotifyStoredInstance calls the stored pointer untested, so null must not get into the
    // registry.
    if (p->callback == nullptr)
      return CODE_NULL_POINTER;
    registry_.AddStoredInstanceCallback(plugin, p->callback);
    return 0;
  }

  // Works like OpenOutput: the set holds the addresses that plug-ins may pass to AccessInstance.
  // NotifyStoredInstance owns the instance, and nothing is copied here.
  void PluginServices::LendInstance(const HostInstance* instance)
  {
    std::lock_guard<std::mutex> lock(instancesMutex_);
    instances_.insert(instance);
  }

  void PluginServices::TakeBackInstance(const HostInstance* instance)
  {
    std::lock_guard<std::mutex> lock(instancesMutex_);
    instances_.erase(instance);
  }

  int32_t PluginServices::AccessInstance(int32_t service, const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginAccessDicomInstance*>(params);
    const auto* instance = reinterpret_cast<const HostInstance*>(p->instance);
    {
      // The address is looked up before it is dereferenced, so an old handle gets a code. The lock
      // ends with this block, so the instance must stay lent until the call is done. A thread that
      // a plug-in starts must finish with the handle before the callback returns.
      std::lock_guard<std::mutex> lock(instancesMutex_);
      if (instances_.count(instance) == 0)
        return CODE_PARAMETER_OUT_OF_RANGE; // not lent, or no longer
    }

    // The record has two result fields because ownership differs. This service lends a pointer
    // into the instance, valid until the callback returns, and the plug-in must not free it. The
    // JSON services below fill resultStringToFree with a copy that it must free.
    if (service == VelkoraPluginService_GetInstanceRemoteAet)
    {
      if (p->resultString == nullptr)
        return CODE_NULL_POINTER;
      *p->resultString = instance->remoteAet.c_str();
      return 0;
    }
    if (p->resultStringToFree == nullptr)
      return CODE_NULL_POINTER;
    *p->resultStringToFree = nullptr;
    // With no flags set, binary values, private tags, unknown tags and pixel data are all switched
    // off. The two services differ only in the format, Full or Simplify.
    return WriteTagJson(*p->resultStringToFree, instance->dicom,
                        service == VelkoraPluginService_GetInstanceJson
                            ? VelkoraPluginDicomToJsonFormat_Full
                            : VelkoraPluginDicomToJsonFormat_Simplify,
                        VelkoraPluginDicomToJsonFlags_None, 0);
  }

  int32_t PluginServices::CompressAndAnswerImage(const void* params)
  {
    const auto* p = static_cast<const _VelkoraPluginCompressAndAnswerImage*>(params);
    RestResponse* response = nullptr;
    // Checked before the encoding, so no image is compressed for a response that cannot take it.
    if (const int32_t code = GetUnansweredOutput(response, p->output))
      return code;
    std::string encoded;
    // A failed encoding returns its code with the response still unanswered, so the plug-in can
    // send an error of its own.
    if (const int32_t code = HostImages::Encode(encoded, p->imageFormat, p->pixelFormat, p->width,
                                                p->height, p->pitch, p->buffer, p->quality))
      return code;
    // Whatever Encode accepts other than PNG is labelled as JPEG. Another image format would need
    // its own MIME type here.
    response->Answer(encoded,
                     p->imageFormat == VelkoraPluginImageFormat_Png ? "image/png" : "image/jpeg");
    return 0;
  }
} // namespace KraleDevServer
