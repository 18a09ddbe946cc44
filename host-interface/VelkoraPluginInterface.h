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
    VelkoraPluginService_GetConfiguration = 13,
    VelkoraPluginService_ReadFile = 15,
    VelkoraPluginService_CallHttpClient = 18,
    VelkoraPluginService_DicomBufferToJson = 21,
    VelkoraPluginService_CreateDicom = 23,
    VelkoraPluginService_RegisterOnStoredInstanceCallback = 1001,
    VelkoraPluginService_RegisterOnChangeCallback = 1003,
    VelkoraPluginService_RegisterRestCallback = 1004,
    VelkoraPluginService_AnswerBuffer = 2000,
    VelkoraPluginService_SendHttpStatusCode = 2003,
    VelkoraPluginService_SendMethodNotAllowed = 2005,
    VelkoraPluginService_CompressAndAnswerImage = 2011,
    VelkoraPluginService_GetDicomForInstance = 3000,
    VelkoraPluginService_RestApiGet = 3001,
    VelkoraPluginService_RestApiPost = 3002,
    VelkoraPluginService_RestApiDelete = 3003,
    VelkoraPluginService_RestApiPut = 3004,
    VelkoraPluginService_RestApiGetAfterPlugins = 3010,
    VelkoraPluginService_RestApiPostAfterPlugins = 3011,
    VelkoraPluginService_RestApiDeleteAfterPlugins = 3012,
    VelkoraPluginService_RestApiPutAfterPlugins = 3013,
    VelkoraPluginService_RestApiGet2 = 3015,
    VelkoraPluginService_GetInstanceRemoteAet = 4000,
    VelkoraPluginService_GetInstanceJson = 4003,
    VelkoraPluginService_GetInstanceSimplifiedJson = 4004,
    VelkoraPluginService_GetImagePixelFormat = 6000,
    VelkoraPluginService_GetImageWidth = 6001,
    VelkoraPluginService_GetImageHeight = 6002,
    VelkoraPluginService_GetImagePitch = 6003,
    VelkoraPluginService_GetImageBuffer = 6004,
    VelkoraPluginService_UncompressImage = 6005,
    VelkoraPluginService_FreeImage = 6006,
    VelkoraPluginService_CompressImage = 6007,
    VelkoraPluginService_CreateImage = 6012,
    VelkoraPluginService_CreateImageAccessor = 6013,
    VelkoraPluginService_DecodeDicomImage = 6014,
    VelkoraPluginService_WorklistGetDicomQuery = 7003,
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

  // Output format of service 21.
  typedef enum
  {
    VelkoraPluginDicomToJsonFormat_Full = 0,
    VelkoraPluginDicomToJsonFormat_Short = 1,
    VelkoraPluginDicomToJsonFormat_Simplify = 2,
    VelkoraPluginDicomToJsonFormat_INTERNAL = 0x7fffffff
  } VelkoraPluginDicomToJsonFormat;

  // Bit flags of service 21.
  typedef enum
  {
    VelkoraPluginDicomToJsonFlags_None = 0,
    VelkoraPluginDicomToJsonFlags_IncludeBinary = (1 << 0),
    VelkoraPluginDicomToJsonFlags_IncludePrivateTags = (1 << 1),
    VelkoraPluginDicomToJsonFlags_IncludeUnknownTags = (1 << 2),
    VelkoraPluginDicomToJsonFlags_IncludePixelData = (1 << 3),
    VelkoraPluginDicomToJsonFlags_ConvertBinaryToAscii = (1 << 4),
    VelkoraPluginDicomToJsonFlags_ConvertBinaryToNull = (1 << 5),
    VelkoraPluginDicomToJsonFlags_INTERNAL = 0x7fffffff
  } VelkoraPluginDicomToJsonFlags;

  // Bit flags of service 23.
  typedef enum
  {
    VelkoraPluginCreateDicomFlags_None = 0,
    VelkoraPluginCreateDicomFlags_DecodeDataUriScheme = (1 << 0),
    VelkoraPluginCreateDicomFlags_GenerateIdentifiers = (1 << 1),
    VelkoraPluginCreateDicomFlags_INTERNAL = 0x7fffffff
  } VelkoraPluginCreateDicomFlags;

  // Pixel formats of the images handed between the server and the plug-ins.
  typedef enum
  {
    VelkoraPluginPixelFormat_Grayscale8 = 1,
    VelkoraPluginPixelFormat_Grayscale16 = 2,
    VelkoraPluginPixelFormat_SignedGrayscale16 = 3,
    VelkoraPluginPixelFormat_RGB24 = 4,
    VelkoraPluginPixelFormat_RGBA32 = 5,
    VelkoraPluginPixelFormat_Unknown = 6,
    VelkoraPluginPixelFormat_RGB48 = 7,
    VelkoraPluginPixelFormat_Grayscale32 = 8,
    VelkoraPluginPixelFormat_Float32 = 9,
    VelkoraPluginPixelFormat_BGRA32 = 10,
    VelkoraPluginPixelFormat_Grayscale64 = 11,
    VelkoraPluginPixelFormat_INTERNAL = 0x7fffffff
  } VelkoraPluginPixelFormat;

  typedef enum
  {
    VelkoraPluginImageFormat_Png = 0,
    VelkoraPluginImageFormat_Jpeg = 1,
    VelkoraPluginImageFormat_INTERNAL = 0x7fffffff
  } VelkoraPluginImageFormat;

  typedef struct _VelkoraPluginRestOutput_t VelkoraPluginRestOutput;

  // Opaque handles owned by the server.
  typedef struct _VelkoraPluginImage_t VelkoraPluginImage;
  typedef struct _VelkoraPluginWorklistQuery_t VelkoraPluginWorklistQuery;
  typedef struct _VelkoraPluginDicomInstance_t VelkoraPluginDicomInstance;

  // Memory filled by the server; released with the context's `freeMemory`, exactly once.
  typedef struct
  {
    void* data;
    uint32_t size;
  } VelkoraPluginMemoryBuffer;

  // A request as the server hands it to a REST callback. The plug-in reads the method, the body and
  // the headers; the groups of the matched path and the GET arguments are there for other users.
  // The three header fields are consecutive: a count, then two parallel arrays of that length.
  typedef struct
  {
    VelkoraPluginHttpMethod method;
    uint32_t groupsCount;
    const char* const* groups;
    uint32_t getCount;
    const char* const* getKeys;
    const char* const* getValues;
    const void* body;
    uint32_t bodySize;
    uint32_t headersCount;
    const char* const* headersKeys;
    const char* const* headersValues;
  } VelkoraPluginHttpRequest;

  typedef struct _VelkoraPluginContext_t
  {
    void* managerHandle;       // opaque to the plug-in
    const char* serverVersion; // "mainline" or a dotted version such as "1.12.1"
    void (*freeMemory)(void* buffer);
    VelkoraPluginErrorCode (*invokeService)(struct _VelkoraPluginContext_t* context,
                                            int32_t service, const void* params);
  } VelkoraPluginContext;

  typedef VelkoraPluginErrorCode (*VelkoraPluginRestCallback)(
      VelkoraPluginRestOutput* output, const char* url, const VelkoraPluginHttpRequest* request);

  // Called once for each new instance; the instance is lent for the duration of the call only.
  typedef VelkoraPluginErrorCode (*VelkoraPluginOnStoredInstanceCallback)(
      const VelkoraPluginDicomInstance* instance, const char* instanceId);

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

  // Services 3001 and 3010.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* uri;
  } _VelkoraPluginRestApiGet;

  // Service 3015: a GET with headers; both arrays are null when the count is 0.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* uri;
    uint32_t headersCount;
    const char* const* headersKeys;
    const char* const* headersValues;
    int32_t afterPlugins;
  } _VelkoraPluginRestApiGet2;

  // Services 3002, 3011 (POST) and 3004, 3013 (PUT). Services 3003 and 3012 (DELETE) take no
  // record: their parameter pointer is the URI text itself.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* uri;
    const void* body;
    uint32_t bodySize;
  } _VelkoraPluginRestApiPostPut;

  // Service 3000: the DICOM file of an instance.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* instanceId;
  } _VelkoraPluginGetDicomForInstance;

  // Service 15: a whole file of the server's file system.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* path;
  } _VelkoraPluginReadFile;

  // Service 18: an outgoing HTTP call. The target is null for DELETE; user name and password are
  // null when empty.
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    VelkoraPluginHttpMethod method;
    const char* url;
    const char* username;
    const char* password;
    const void* body;
    uint32_t bodySize;
  } _VelkoraPluginCallHttpClient;

  // Service 21: DICOM bytes to JSON text. The server stores a text in `result` that the plug-in
  // releases with `freeMemory`; `instanceId` is left null.
  typedef struct
  {
    char** result;
    const char* instanceId;
    const void* buffer;
    uint32_t size;
    VelkoraPluginDicomToJsonFormat format;
    VelkoraPluginDicomToJsonFlags flags;
    uint32_t maxStringLength;
  } _VelkoraPluginDicomToJson;

  // Service 23: a new DICOM file from a JSON description and an optional image (null when none).
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    const char* json;
    const VelkoraPluginImage* pixelData;
    VelkoraPluginCreateDicomFlags flags;
  } _VelkoraPluginCreateDicom;

  // Service 7003: the DICOM form of a worklist query. The three middle fields are left null or 0.
  typedef struct
  {
    const VelkoraPluginWorklistQuery* query;
    const void* dicom;
    uint32_t size;
    void* answers;
    VelkoraPluginMemoryBuffer* target;
  } _VelkoraPluginWorklistQueryOperation;

  // Service 2003: an answer made of an HTTP status only.
  typedef struct
  {
    VelkoraPluginRestOutput* output;
    uint16_t status;
  } _VelkoraPluginSendHttpStatusCode;

  // Service 13: the server's configuration as JSON text (comments allowed), to be released with
  // `freeMemory`; `argument` is left null.
  typedef struct
  {
    char** result;
    const char* argument;
  } _VelkoraPluginRetrieveDynamicString;

  // Service 1001.
  typedef struct
  {
    VelkoraPluginOnStoredInstanceCallback callback;
  } _VelkoraPluginOnStoredInstanceCallback;

  // Services 4000 (a text owned by the server, in `resultString`), 4003 and 4004 (a text to be
  // released with `freeMemory`, in `resultStringToFree`). The other fields are left null.
  typedef struct
  {
    char** resultStringToFree;
    const char** resultString;
    void* resultPointer;
    const char* key;
    const VelkoraPluginDicomInstance* instance;
    void* resultOrigin;
  } _VelkoraPluginAccessDicomInstance;

  // Services 6000 (pixel format), 6001 to 6003 (width, height, pitch) and 6004 (buffer): each
  // fills its own result field only.
  typedef struct
  {
    const VelkoraPluginImage* image;
    uint32_t* resultUint32;
    VelkoraPluginPixelFormat* resultPixelFormat;
    void** resultBuffer;
  } _VelkoraPluginGetImageInfo;

  // Service 6005: a PNG or JPEG decoded into a new image.
  typedef struct
  {
    VelkoraPluginImage** target;
    const void* data;
    uint32_t size;
    VelkoraPluginImageFormat format;
  } _VelkoraPluginUncompressImage;

  // Service 6006.
  typedef struct
  {
    VelkoraPluginImage* image;
  } _VelkoraPluginFreeImage;

  // Service 6007: pixels compressed into the target; the quality is that of JPEG (1 to 100).
  typedef struct
  {
    VelkoraPluginMemoryBuffer* target;
    VelkoraPluginImageFormat imageFormat;
    VelkoraPluginPixelFormat pixelFormat;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    const void* buffer;
    uint8_t quality;
  } _VelkoraPluginCompressImage;

  // Service 2011: the same pixels compressed into the answer of a request.
  typedef struct
  {
    VelkoraPluginRestOutput* output;
    VelkoraPluginImageFormat imageFormat;
    VelkoraPluginPixelFormat pixelFormat;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    const void* buffer;
    uint8_t quality;
  } _VelkoraPluginCompressAndAnswerImage;

  // Service 6012: a new image of the server, its pixels set to 0.
  typedef struct
  {
    VelkoraPluginImage** target;
    VelkoraPluginPixelFormat format;
    uint32_t width;
    uint32_t height;
  } _VelkoraPluginCreateImage;

  // Service 6013: an image over the plug-in's own pixels, which it keeps alive and frees.
  typedef struct
  {
    VelkoraPluginImage** target;
    VelkoraPluginPixelFormat format;
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    void* buffer;
  } _VelkoraPluginCreateImageAccessor;

  // Service 6014: one frame (0-based) of DICOM bytes decoded into a new image. The three pointer
  // fields after the target are left null.
  typedef struct
  {
    VelkoraPluginImage** target;
    const void* reserved1;
    const void* reserved2;
    const void* reserved3;
    const void* data;
    uint32_t size;
    uint32_t frameIndex;
  } _VelkoraPluginDecodeDicomImage;

#ifdef __cplusplus
}
#endif
