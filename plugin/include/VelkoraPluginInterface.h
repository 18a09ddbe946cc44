// The binary interface between the Velkora server and a plug-in: the records the server hands
// over and the numbered services the plug-in invokes. Plain C so that both sides agree on layout.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

  // Same numbering as the framework's ErrorCode: 0 is success.
  typedef int32_t VelkoraPluginErrorCode;

  typedef enum
  {
    VelkoraPluginHttpMethod_Get = 1,
    VelkoraPluginHttpMethod_Post = 2,
    VelkoraPluginHttpMethod_Put = 3,
    VelkoraPluginHttpMethod_Delete = 4,
    VelkoraPluginHttpMethod_INTERNAL = 0x7fffffff
  } VelkoraPluginHttpMethod;

  // Changes the server reports to the change callback (only those the plug-ins rely on).
  typedef enum
  {
    VelkoraPluginChangeType_VelkoraStarted = 10,
    VelkoraPluginChangeType_VelkoraStopped = 11,
    VelkoraPluginChangeType_INTERNAL = 0x7fffffff
  } VelkoraPluginChangeType;

  typedef enum
  {
    VelkoraPluginResourceType_Patient = 0,
    VelkoraPluginResourceType_Study = 1,
    VelkoraPluginResourceType_Series = 2,
    VelkoraPluginResourceType_Instance = 3,
    VelkoraPluginResourceType_None = 4,
    VelkoraPluginResourceType_INTERNAL = 0x7fffffff
  } VelkoraPluginResourceType;

  // Numbers of the services the plug-in invokes through `invokeService`.
  typedef enum
  {
    VelkoraPluginService_LogInfo = 1,
    VelkoraPluginService_LogWarning = 2,
    VelkoraPluginService_LogError = 3,
    VelkoraPluginService_SetPluginProperty = 7,
    VelkoraPluginService_RegisterOnChangeCallback = 1003,
    VelkoraPluginService_RegisterRestCallback = 1004,
    VelkoraPluginService_AnswerBuffer = 2000,
    VelkoraPluginService_SendMethodNotAllowed = 2005,
    VelkoraPluginService_RestApiGet = 3001,
    VelkoraPluginService_RestApiGetAfterPlugins = 3010,
    VelkoraPluginService_INTERNAL = 0x7fffffff
  } VelkoraPluginService;

  // Property numbers of service 7.
  typedef enum
  {
    VelkoraPluginProperty_Description = 1,
    VelkoraPluginProperty_RootUri = 2,
    VelkoraPluginProperty_ExplorerScript = 3,
    VelkoraPluginProperty_INTERNAL = 0x7fffffff
  } VelkoraPluginProperty;

  typedef struct _VelkoraPluginRestOutput_t VelkoraPluginRestOutput;

  // Memory filled by the server; released with the context's `freeMemory`, exactly once.
  typedef struct
  {
    void* data;
    uint32_t size;
  } VelkoraPluginMemoryBuffer;

  // Only the leading method field is relied upon; the server may carry more after it.
  typedef struct
  {
    VelkoraPluginHttpMethod method;
  } VelkoraPluginHttpRequest;

  typedef struct _VelkoraPluginContext_t
  {
    void* managerHandle; // opaque to the plug-in
    const char* serverVersion; // "mainline" or a dotted version such as "1.12.1"
    void (*freeMemory)(void* buffer);
    VelkoraPluginErrorCode (*invokeService)(struct _VelkoraPluginContext_t* context,
                                            int32_t service, const void* params);
  } VelkoraPluginContext;

  typedef VelkoraPluginErrorCode (*VelkoraPluginRestCallback)(VelkoraPluginRestOutput* output,
                                                              const char* url,
                                                              const VelkoraPluginHttpRequest* request);

  typedef VelkoraPluginErrorCode (*VelkoraPluginOnChangeCallback)(
    VelkoraPluginChangeType changeType, VelkoraPluginResourceType resourceType,
    const char* resourceId);

  // Parameter records of the services above, fields in the order the server reads them.
  typedef struct
  {
    const char* plugin;
    int32_t property;
    const char* value;
  } _VelkoraPluginSetPluginProperty;

  typedef struct
  {
    VelkoraPluginOnChangeCallback callback;
  } _VelkoraPluginOnChangeCallback;

  typedef struct
  {
    const char* pathRegularExpression;
    VelkoraPluginRestCallback callback;
  } _VelkoraPluginRestCallback;

  typedef struct
  {
    VelkoraPluginRestOutput* output;
    const void* answer;
    uint32_t answerSize;
    const char* mimeType;
  } _VelkoraPluginAnswerBuffer;

  typedef struct
  {
    VelkoraPluginRestOutput* output;
    const char* allowedMethods;
  } _VelkoraPluginSendMethodNotAllowed;

  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* uri;
  } _VelkoraPluginRestApiGet;

#ifdef __cplusplus
}
#endif
