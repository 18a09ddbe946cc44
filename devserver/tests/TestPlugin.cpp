// A tiny plug-in that exercises the development server's plug-in host: routes, answers, logging,
// explorer script, change callback and internal REST calls.
#include "VelkoraPluginInterface.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
  // The host's service table, set by VelkoraPluginInitialize and null until then. Log, Answer,
  // GetInternal, Register and the handlers all call through it, so none of them may run earlier.
  VelkoraPluginContext* context_ = nullptr;

  // The log services receive the text itself as their parameter, where the other helpers pass a
  // parameter structure.
  void Log(int32_t service, const std::string& message)
  {
    context_->invokeService(context_, service, message.c_str());
  }

  int32_t Answer(VelkoraPluginRestOutput* output, const std::string& body, const char* mime)
  {
    // An empty body goes out as a null pointer with size 0. The mime type is passed on as the
    // caller's pointer.
    _VelkoraPluginAnswerBuffer params = {output, body.empty() ? nullptr : body.data(),
                                         static_cast<uint32_t>(body.size()), mime};
    // The service's code is handed back, so a handler can end with `return Answer(...)` and report
    // a failed answer as its own result.
    return context_->invokeService(context_, VelkoraPluginService_AnswerBuffer, &params);
  }

  // Reads `uri` through the given GET service, without a request over the network. `body` is
  // replaced only when the code is 0; after a failure it keeps what it held before.
  int32_t GetInternal(std::string& body, const char* uri, int32_t service)
  {
    VelkoraPluginMemoryBuffer buffer = {nullptr, 0};
    _VelkoraPluginRestApiGet params = {&buffer, uri};
    const int32_t code = context_->invokeService(context_, service, &params);
    if (code == 0)
    {
      // Copied by length before the buffer is given back, so zero bytes inside the answer survive.
      // The memory came from the host and must return through the host's freeMemory, not through
      // free() or delete.
      body.assign(static_cast<const char*>(buffer.data), buffer.size);
      context_->freeMemory(buffer.data);
    }
    return code;
  }

  int32_t Hello(VelkoraPluginRestOutput* output, const char* url,
                const VelkoraPluginHttpRequest* request)
  {
    // Any other method is refused with "GET" as the allowed one, before anything is logged or
    // answered.
    if (request->method != VelkoraPluginHttpMethod_Get)
    {
      _VelkoraPluginSendMethodNotAllowed params = {output, "GET"};
      return context_->invokeService(context_, VelkoraPluginService_SendMethodNotAllowed, &params);
    }
    Log(VelkoraPluginService_LogInfo, std::string("hello served for ") + url);
    return Answer(output, "hello", "text/plain");
  }

  // Writes what the host passed into one line of text, in a fixed order, so that a caller can
  // compare it whole. With the group "abc" and the GET argument a=1, the part after the URL begins
  // ";group=abc;get=a:1". The method appears as the number of its enumerator.
  int32_t Echo(VelkoraPluginRestOutput* output, const char* url,
               const VelkoraPluginHttpRequest* request)
  {
    std::string text = std::string("method=") + std::to_string(request->method) + ";url=" + url;
    for (uint32_t i = 0; i < request->groupsCount; i++)
      text += std::string(";group=") + request->groups[i];
    for (uint32_t i = 0; i < request->getCount; i++)
      text += std::string(";get=") + request->getKeys[i] + ":" + request->getValues[i];
    for (uint32_t i = 0; i < request->headersCount; i++)
    {
      // strcmp is case-sensitive, so the header shows up only if the host delivers its name in
      // lower case.
      if (std::strcmp(request->headersKeys[i], "x-test") == 0)
        text += std::string(";x-test=") + request->headersValues[i];
    }
    // Built from pointer and length: the body needs no terminating zero and may contain zero
    // bytes.
    text += ";body=" + std::string(static_cast<const char*>(request->body), request->bodySize);
    return Answer(output, text, "text/plain");
  }

  // Takes POST alone, and counts the POST requests it has answered.
  int32_t Counter(VelkoraPluginRestOutput* output, const char*,
                  const VelkoraPluginHttpRequest* request)
  {
    // Static, so the value lasts from one request to the next. A refused method returns before the
    // increment, and the first POST is answered with "1".
    static int count = 0;
    if (request->method != VelkoraPluginHttpMethod_Post)
    {
      _VelkoraPluginSendMethodNotAllowed params = {output, "POST"};
      return context_->invokeService(context_, VelkoraPluginService_SendMethodNotAllowed, &params);
    }
    return Answer(output, std::to_string(++count), "text/plain");
  }

  // Answers what the server's own "/system" route answers, read through service 3001.
  int32_t Internal(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    std::string body;
    // A failing code becomes this handler's own result, and no answer is sent.
    const int32_t code = GetInternal(body, "/system", VelkoraPluginService_RestApiGet);
    if (code != 0)
      return code;
    return Answer(output, body, "application/json");
  }

  // Service 3010 reaches plug-in routes, service 3001 does not: both results in one answer.
  int32_t Layers(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    std::string body;
    // This call can run Hello while Layers is still running, so the host has to cope with a
    // request nested in another. If Hello answers, the text starts with "3010=0:hello".
    const int32_t withPlugins =
        GetInternal(body, "/test-plugin/hello", VelkoraPluginService_RestApiGetAfterPlugins);
    const std::string first = body;
    body.clear();
    const int32_t withoutPlugins =
        GetInternal(body, "/test-plugin/hello", VelkoraPluginService_RestApiGet);
    return Answer(output,
                  "3010=" + std::to_string(withPlugins) + ":" + first +
                      ";3001=" + std::to_string(withoutPlugins),
                  "text/plain");
  }

  int32_t Fail(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    return 17; // unknown resource, without answering
  }

  int32_t Throws(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    // An int is not a std::exception, so a host that catches only that type would miss it.
    throw 42; // a plug-in that breaks the rules must not bring the server down
  }

  int32_t Status(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    // Sends the status code alone, with no body or mime type.
    _VelkoraPluginSendHttpStatusCode params = {output, 204};
    return context_->invokeService(context_, VelkoraPluginService_SendHttpStatusCode, &params);
  }

  // Answers the same output twice. The second call's code goes to the log, and the handler reports
  // 0 whatever it was.
  int32_t Twice(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    Answer(output, "first", "text/plain");
    const int32_t second = Answer(output, "second", "text/plain");
    Log(VelkoraPluginService_LogWarning, "second answer gave " + std::to_string(second));
    return 0;
  }

  // Acts on server start and stop alone; the other changes return 0 at once. At start it makes
  // internal calls, so the host must be able to serve them from inside the callback.
  int32_t OnChange(VelkoraPluginChangeType change, VelkoraPluginResourceType, const char*)
  {
    if (change == VelkoraPluginChangeType_VelkoraStopped)
    {
      Log(VelkoraPluginService_LogInfo, "server stopped");
      return 0;
    }
    if (change != VelkoraPluginChangeType_VelkoraStarted)
      return 0;

    std::string body;
    // Only the code matters here: 0 means that the server knows the plug-in. The body is not
    // looked at.
    const int32_t code = GetInternal(body, "/plugins/web-viewer", VelkoraPluginService_RestApiGet);
    if (code == 0)
      Log(VelkoraPluginService_LogInfo, "web-viewer present");
    else
      Log(VelkoraPluginService_LogError, "web-viewer missing, code " + std::to_string(code));

    // A service number the host is not expected to know. Its code is logged and has no effect on
    // the callback's result.
    const int32_t unknown = context_->invokeService(context_, 99999, "ignored");
    Log(VelkoraPluginService_LogInfo, "unknown service answered " + std::to_string(unknown));
    return code == 0 ? 0 : -1;
  }

  // The path is a pattern: what its parentheses capture reaches the handler as `groups`, as in the
  // echo route.
  void Register(const char* path, VelkoraPluginRestCallback callback)
  {
    _VelkoraPluginRestCallback params = {path, callback};
    context_->invokeService(context_, VelkoraPluginService_RegisterRestCallback, &params);
  }
} // namespace

// C linkage keeps the four names unmangled and default visibility exports them, so that the host
// can look them up in the shared library by name.
extern "C"
{
  __attribute__((visibility("default"))) int32_t
  VelkoraPluginInitialize(VelkoraPluginContext* context)
  {
    // Must come first: Log and Register below already use it.
    context_ = context;
    Log(VelkoraPluginService_LogInfo,
        std::string("test plug-in initializing with server ") + context->serverVersion);

    // The first field is the same name that VelkoraPluginGetName returns; change both together.
    _VelkoraPluginSetPluginProperty property = {
        "devserver-test", VelkoraPluginProperty_ExplorerScript, "window.kraleTestPlugin = true;"};
    context_->invokeService(context_, VelkoraPluginService_SetPluginProperty, &property);

    Register("/test-plugin/hello", Hello);
    Register("/test-plugin/echo/(.*)", Echo);
    Register("/test-plugin/counter", Counter);
    Register("/test-plugin/internal", Internal);
    Register("/test-plugin/layers", Layers);
    Register("/test-plugin/fail", Fail);
    Register("/test-plugin/throws", Throws);
    Register("/test-plugin/status", Status);
    Register("/test-plugin/twice", Twice);

    // Registered last, after all the routes.
    _VelkoraPluginOnChangeCallback change = {OnChange};
    context_->invokeService(context_, VelkoraPluginService_RegisterOnChangeCallback, &change);
    return 0;
  }

  // Nothing to release: the plug-in keeps only a borrowed context pointer and a counter.
  __attribute__((visibility("default"))) void VelkoraPluginFinalize() {}

  __attribute__((visibility("default"))) const char* VelkoraPluginGetName()
  {
    // A string literal, so the pointer stays valid for as long as the library is loaded.
    return "devserver-test";
  }

  __attribute__((visibility("default"))) const char* VelkoraPluginGetVersion()
  {
    return "1.2.3";
  }
}
