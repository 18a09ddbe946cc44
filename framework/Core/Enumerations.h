// Every enumeration of the framework and the functions that convert them to and from text.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace Velkora
{
  // One numbering for every failure of the system; it is also the numbering of the server's
  // plug-in interface, so a host code becomes an exception with the same number and back.
  enum ErrorCode : int32_t
  {
    ErrorCode_InternalError = -1,
    ErrorCode_Success = 0,
    ErrorCode_Plugin = 1,
    ErrorCode_NotImplemented = 2,
    ErrorCode_ParameterOutOfRange = 3,
    ErrorCode_NotEnoughMemory = 4,
    ErrorCode_BadParameterType = 5,
    ErrorCode_BadSequenceOfCalls = 6,
    ErrorCode_InexistentItem = 7,
    ErrorCode_BadRequest = 8,
    ErrorCode_NetworkProtocol = 9,
    ErrorCode_SystemCommand = 10,
    ErrorCode_Database = 11,
    ErrorCode_UriSyntax = 12,
    ErrorCode_InexistentFile = 13,
    ErrorCode_CannotWriteFile = 14,
    ErrorCode_BadFileFormat = 15,
    ErrorCode_Timeout = 16,
    ErrorCode_UnknownResource = 17,
    ErrorCode_IncompatibleDatabaseVersion = 18,
    ErrorCode_FullStorage = 19,
    ErrorCode_CorruptedFile = 20,
    ErrorCode_InexistentTag = 21,
    ErrorCode_ReadOnly = 22,
    ErrorCode_IncompatibleImageFormat = 23,
    ErrorCode_IncompatibleImageSize = 24,
    ErrorCode_SharedLibrary = 25,
    ErrorCode_UnknownPluginService = 26,
    ErrorCode_UnknownDicomTag = 27,
    ErrorCode_BadJson = 28,
    ErrorCode_BadCredentials = 29,
    ErrorCode_BadFont = 30,
    ErrorCode_DatabasePlugin = 31,
    ErrorCode_StorageAreaPlugin = 32,
    ErrorCode_EmptyRequest = 33,
    ErrorCode_NotAcceptable = 34,
    ErrorCode_NullPointer = 35,
    ErrorCode_DatabaseUnavailable = 36,
    ErrorCode_CanceledJob = 37,
    ErrorCode_BadGeometry = 38,
    ErrorCode_SslInitialization = 39,
    ErrorCode_RemovedFunction = 40,
    ErrorCode_BadRange = 41,
    ErrorCode_DatabaseCannotSerialize = 42,
    ErrorCode_BadRevision = 43,
    ErrorCode_DuplicateMainDicomTag = 44,
    ErrorCode_ForbiddenAccess = 45,
    ErrorCode_SQLiteNotOpened = 1000,
    ErrorCode_SQLiteAlreadyOpened = 1001,
    ErrorCode_SQLiteCannotOpen = 1002,
    ErrorCode_SQLiteStatementAlreadyUsed = 1003,
    ErrorCode_SQLiteExecute = 1004,
    ErrorCode_SQLiteRollbackWithoutTransaction = 1005,
    ErrorCode_SQLiteCommitWithoutTransaction = 1006,
    ErrorCode_SQLiteRegisterFunction = 1007,
    ErrorCode_SQLiteFlush = 1008,
    ErrorCode_SQLiteCannotRun = 1009,
    ErrorCode_SQLiteCannotStep = 1010,
    ErrorCode_SQLiteBindOutOfRange = 1011,
    ErrorCode_SQLitePrepareStatement = 1012,
    ErrorCode_SQLiteTransactionAlreadyStarted = 1013,
    ErrorCode_SQLiteTransactionCommit = 1014,
    ErrorCode_SQLiteTransactionBegin = 1015,
    ErrorCode_DirectoryOverFile = 2000,
    ErrorCode_FileStorageCannotWrite = 2001,
    ErrorCode_DirectoryExpected = 2002,
    ErrorCode_HttpPortInUse = 2003,
    ErrorCode_DicomPortInUse = 2004,
    ErrorCode_BadHttpStatusInRest = 2005,
    ErrorCode_RegularFileExpected = 2006,
    ErrorCode_PathToExecutable = 2007,
    ErrorCode_MakeDirectory = 2008,
    ErrorCode_BadApplicationEntityTitle = 2009,
    ErrorCode_NoCFindHandler = 2010,
    ErrorCode_NoCMoveHandler = 2011,
    ErrorCode_NoCStoreHandler = 2012,
    ErrorCode_NoApplicationEntityFilter = 2013,
    ErrorCode_NoSopClassOrInstance = 2014,
    ErrorCode_NoPresentationContext = 2015,
    ErrorCode_DicomFindUnavailable = 2016,
    ErrorCode_DicomMoveUnavailable = 2017,
    ErrorCode_CannotStoreInstance = 2018,
    ErrorCode_CreateDicomNotString = 2019,
    ErrorCode_CreateDicomOverrideTag = 2020,
    ErrorCode_CreateDicomUseContent = 2021,
    ErrorCode_CreateDicomNoPayload = 2022,
    ErrorCode_CreateDicomUseDataUriScheme = 2023,
    ErrorCode_CreateDicomBadParent = 2024,
    ErrorCode_CreateDicomParentIsInstance = 2025,
    ErrorCode_CreateDicomParentEncoding = 2026,
    ErrorCode_UnknownModality = 2027,
    ErrorCode_BadJobOrdering = 2028,
    ErrorCode_JsonToLuaTable = 2029,
    ErrorCode_CannotCreateLua = 2030,
    ErrorCode_CannotExecuteLua = 2031,
    ErrorCode_LuaAlreadyExecuted = 2032,
    ErrorCode_LuaBadOutput = 2033,
    ErrorCode_NotLuaPredicate = 2034,
    ErrorCode_LuaReturnsNoString = 2035,
    ErrorCode_StorageAreaAlreadyRegistered = 2036,
    ErrorCode_DatabaseBackendAlreadyRegistered = 2037,
    ErrorCode_DatabaseNotInitialized = 2038,
    ErrorCode_SslDisabled = 2039,
    ErrorCode_CannotOrderSlices = 2040,
    ErrorCode_NoWorklistHandler = 2041,
    ErrorCode_AlreadyExistingTag = 2042,
    ErrorCode_NoStorageCommitmentHandler = 2043,
    ErrorCode_NoCGetHandler = 2044,
    ErrorCode_UnsupportedMediaType = 3000,
    ErrorCode_START_PLUGINS = 1000000
  };

  // Values are the HTTP status numbers themselves, so a status can be sent as is.
  enum HttpStatus : int32_t
  {
    HttpStatus_100_Continue = 100,
    HttpStatus_101_SwitchingProtocols = 101,
    HttpStatus_102_Processing = 102,
    HttpStatus_200_Ok = 200,
    HttpStatus_201_Created = 201,
    HttpStatus_202_Accepted = 202,
    HttpStatus_203_NonAuthoritativeInformation = 203,
    HttpStatus_204_NoContent = 204,
    HttpStatus_205_ResetContent = 205,
    HttpStatus_206_PartialContent = 206,
    HttpStatus_207_MultiStatus = 207,
    HttpStatus_208_AlreadyReported = 208,
    HttpStatus_226_IMUsed = 226,
    HttpStatus_300_MultipleChoices = 300,
    HttpStatus_301_MovedPermanently = 301,
    HttpStatus_302_Found = 302,
    HttpStatus_303_SeeOther = 303,
    HttpStatus_304_NotModified = 304,
    HttpStatus_305_UseProxy = 305,
    HttpStatus_307_TemporaryRedirect = 307,
    HttpStatus_400_BadRequest = 400,
    HttpStatus_401_Unauthorized = 401,
    HttpStatus_402_PaymentRequired = 402,
    HttpStatus_403_Forbidden = 403,
    HttpStatus_404_NotFound = 404,
    HttpStatus_405_MethodNotAllowed = 405,
    HttpStatus_406_NotAcceptable = 406,
    HttpStatus_407_ProxyAuthenticationRequired = 407,
    HttpStatus_408_RequestTimeout = 408,
    HttpStatus_409_Conflict = 409,
    HttpStatus_410_Gone = 410,
    HttpStatus_411_LengthRequired = 411,
    HttpStatus_412_PreconditionFailed = 412,
    HttpStatus_413_RequestEntityTooLarge = 413,
    HttpStatus_414_RequestUriTooLong = 414,
    HttpStatus_415_UnsupportedMediaType = 415,
    HttpStatus_416_RequestedRangeNotSatisfiable = 416,
    HttpStatus_417_ExpectationFailed = 417,
    HttpStatus_422_UnprocessableEntity = 422,
    HttpStatus_423_Locked = 423,
    HttpStatus_424_FailedDependency = 424,
    HttpStatus_426_UpgradeRequired = 426,
    HttpStatus_500_InternalServerError = 500,
    HttpStatus_501_NotImplemented = 501,
    HttpStatus_502_BadGateway = 502,
    HttpStatus_503_ServiceUnavailable = 503,
    HttpStatus_504_GatewayTimeout = 504,
    HttpStatus_505_HttpVersionNotSupported = 505,
    HttpStatus_506_VariantAlsoNegotiates = 506,
    HttpStatus_507_InsufficientStorage = 507,
    HttpStatus_509_BandwidthLimitExceeded = 509,
    HttpStatus_510_NotExtended = 510
  };

  // Every enumeration below has a fixed underlying type: values that come from outside (a host
  // code, a number in a file) may lie outside the declared list and must still be representable,
  // so that the conversions can report them instead of invoking undefined behaviour.

  // Not the host interface's numbering of methods.
  enum HttpMethod : int32_t
  {
    HttpMethod_Get = 0,
    HttpMethod_Post = 1,
    HttpMethod_Delete = 2,
    HttpMethod_Put = 3
  };

  // The four levels of the DICOM hierarchy, from the top.
  enum ResourceType : int32_t
  {
    ResourceType_Patient = 1,
    ResourceType_Study = 2,
    ResourceType_Series = 3,
    ResourceType_Instance = 4
  };

  enum DicomModule : int32_t
  {
    DicomModule_Patient = 0,
    DicomModule_Study = 1,
    DicomModule_Series = 2,
    DicomModule_Instance = 3,
    DicomModule_Image = 4
  };

  enum ImageFormat : int32_t
  {
    ImageFormat_Png = 1
  };

  enum PhotometricInterpretation : int32_t
  {
    PhotometricInterpretation_ARGB = 0,
    PhotometricInterpretation_CMYK = 1,
    PhotometricInterpretation_HSV = 2,
    PhotometricInterpretation_Monochrome1 = 3,
    PhotometricInterpretation_Monochrome2 = 4,
    PhotometricInterpretation_Palette = 5,
    PhotometricInterpretation_RGB = 6,
    PhotometricInterpretation_YBRFull = 7,
    PhotometricInterpretation_YBRFull422 = 8,
    PhotometricInterpretation_YBRPartial420 = 9,
    PhotometricInterpretation_YBRPartial422 = 10,
    PhotometricInterpretation_YBR_ICT = 11,
    PhotometricInterpretation_YBR_RCT = 12,
    PhotometricInterpretation_Unknown = 13
  };

  enum RequestOrigin : int32_t
  {
    RequestOrigin_Unknown = 0,
    RequestOrigin_DicomProtocol = 1,
    RequestOrigin_RestApi = 2,
    RequestOrigin_Plugins = 3,
    RequestOrigin_Lua = 4,
    RequestOrigin_WebDav = 5
  };

  enum PixelFormat : int32_t
  {
    PixelFormat_RGB24 = 1,             // 3 bytes: red, green, blue
    PixelFormat_RGBA32 = 2,            // 4 bytes: red, green, blue, alpha
    PixelFormat_Grayscale8 = 3,        // 1 byte, unsigned
    PixelFormat_Grayscale16 = 4,       // 2 bytes, unsigned
    PixelFormat_SignedGrayscale16 = 5, // 2 bytes, signed
    PixelFormat_Float32 = 6,           // 4 bytes, float
    PixelFormat_BGRA32 = 7,            // 4 bytes: blue, green, red, alpha
    PixelFormat_Grayscale32 = 8,       // 4 bytes, unsigned
    PixelFormat_RGB48 = 9,             // 6 bytes: 16-bit red, green, blue
    PixelFormat_Grayscale64 = 10,      // 8 bytes, unsigned
    PixelFormat_RGBA64 = 11            // 8 bytes: 16-bit red, green, blue, alpha
  };

  enum ModalityManufacturer : int32_t
  {
    ModalityManufacturer_Generic = 0,
    ModalityManufacturer_GenericNoWildcardInDates = 1,
    ModalityManufacturer_GenericNoUniversalWildcard = 2,
    ModalityManufacturer_Vitrea = 3,
    ModalityManufacturer_GE = 4
  };

  enum DicomRequestType : int32_t
  {
    DicomRequestType_Echo = 0,
    DicomRequestType_Find = 1,
    DicomRequestType_FindWorklist = 2,
    DicomRequestType_Get = 3,
    DicomRequestType_Move = 4,
    DicomRequestType_Store = 5,
    DicomRequestType_NAction = 6,
    DicomRequestType_NEventReport = 7
  };

  enum DicomVersion : int32_t
  {
    DicomVersion_2008 = 0,
    DicomVersion_2017c = 1,
    DicomVersion_2021b = 2,
    DicomVersion_2023b = 3
  };

  enum JobState : int32_t
  {
    JobState_Pending = 0,
    JobState_Running = 1,
    JobState_Success = 2,
    JobState_Failure = 3,
    JobState_Paused = 4,
    JobState_Retry = 5
  };

  enum Endianness : int32_t
  {
    Endianness_Unknown = 0,
    Endianness_Big = 1,
    Endianness_Little = 2
  };

  enum DicomToJsonFormat : int32_t
  {
    DicomToJsonFormat_Full = 0,
    DicomToJsonFormat_Short = 1,
    DicomToJsonFormat_Simplify = 2
  };

  // Values are the DICOM status codes of a storage commitment failure.
  enum StorageCommitmentFailureReason : int32_t
  {
    StorageCommitmentFailureReason_Success = 0,
    StorageCommitmentFailureReason_ProcessingFailure = 0x0110,
    StorageCommitmentFailureReason_NoSuchObjectInstance = 0x0112,
    StorageCommitmentFailureReason_ClassInstanceConflict = 0x0119,
    StorageCommitmentFailureReason_ReferencedSOPClassNotSupported = 0x0122,
    StorageCommitmentFailureReason_DuplicateTransactionUID = 0x0131,
    StorageCommitmentFailureReason_ResourceLimitation = 0x0213
  };

  // How an attachment's bytes are kept in a storage area.
  enum CompressionType : int32_t
  {
    CompressionType_None = 1,
    // zlib, after the uncompressed size as 8 bytes
    CompressionType_ZlibWithSize = 2
  };

  // Kinds of files kept in a storage area; users may define their own in [StartUser, EndUser].
  enum FileContentType : int32_t
  {
    FileContentType_Unknown = 0,
    FileContentType_Dicom = 1,
    FileContentType_DicomAsJson = 2,
    FileContentType_DicomUntilPixelData = 3,
    FileContentType_StartUser = 1024,
    FileContentType_EndUser = 65535
  };

  enum MimeType : int32_t
  {
    MimeType_Binary = 0,
    MimeType_Css = 1,
    MimeType_Dicom = 2,
    MimeType_Gif = 3,
    MimeType_Gzip = 4,
    MimeType_Html = 5,
    MimeType_JavaScript = 6,
    MimeType_Jpeg = 7,
    MimeType_Jpeg2000 = 8,
    MimeType_Json = 9,
    MimeType_NaCl = 10,
    MimeType_PNaCl = 11,
    MimeType_Pam = 12,
    MimeType_Pdf = 13,
    MimeType_PlainText = 14,
    MimeType_Png = 15,
    MimeType_Svg = 16,
    MimeType_WebAssembly = 17,
    MimeType_Xml = 18,
    MimeType_Woff = 19,
    MimeType_Woff2 = 20,
    MimeType_Zip = 21,
    MimeType_PrometheusText = 22, // the metrics exposition format; never parsed back
    MimeType_DicomWebJson = 23,
    MimeType_DicomWebXml = 24,
    MimeType_Ico = 25,
    MimeType_Mtl = 26,
    MimeType_Obj = 27,
    MimeType_Stl = 28
  };

  // Character sets of DICOM text values.
  enum Encoding : int32_t
  {
    Encoding_Ascii = 0,
    Encoding_Utf8 = 1,
    Encoding_Latin1 = 2,
    Encoding_Latin2 = 3,
    Encoding_Latin3 = 4,
    Encoding_Latin4 = 5,
    Encoding_Latin5 = 6,
    Encoding_Cyrillic = 7,
    Encoding_Windows1251 = 8, // no DICOM specific character set
    Encoding_Arabic = 9,
    Encoding_Greek = 10,
    Encoding_Hebrew = 11,
    Encoding_Thai = 12,
    Encoding_Japanese = 13,
    Encoding_Chinese = 14,
    Encoding_JapaneseKanji = 15,
    Encoding_Korean = 16,
    Encoding_SimplifiedChinese = 17
  };

  enum ValueRepresentation : int32_t
  {
    ValueRepresentation_ApplicationEntity = 1,    // AE
    ValueRepresentation_AgeString = 2,            // AS
    ValueRepresentation_AttributeTag = 3,         // AT
    ValueRepresentation_CodeString = 4,           // CS
    ValueRepresentation_Date = 5,                 // DA
    ValueRepresentation_DecimalString = 6,        // DS
    ValueRepresentation_DateTime = 7,             // DT
    ValueRepresentation_FloatingPointSingle = 8,  // FL
    ValueRepresentation_FloatingPointDouble = 9,  // FD
    ValueRepresentation_IntegerString = 10,       // IS
    ValueRepresentation_LongString = 11,          // LO
    ValueRepresentation_LongText = 12,            // LT
    ValueRepresentation_OtherByte = 13,           // OB
    ValueRepresentation_OtherDouble = 14,         // OD
    ValueRepresentation_OtherFloat = 15,          // OF
    ValueRepresentation_OtherLong = 16,           // OL
    ValueRepresentation_OtherWord = 17,           // OW
    ValueRepresentation_PersonName = 18,          // PN
    ValueRepresentation_ShortString = 19,         // SH
    ValueRepresentation_SignedLong = 20,          // SL
    ValueRepresentation_Sequence = 21,            // SQ
    ValueRepresentation_SignedShort = 22,         // SS
    ValueRepresentation_ShortText = 23,           // ST
    ValueRepresentation_Time = 24,                // TM
    ValueRepresentation_UnlimitedCharacters = 25, // UC
    ValueRepresentation_UniqueIdentifier = 26,    // UI
    ValueRepresentation_UnsignedLong = 27,        // UL
    ValueRepresentation_Unknown = 28,             // UN
    ValueRepresentation_UniversalResource = 29,   // UR
    ValueRepresentation_UnsignedShort = 30,       // US
    ValueRepresentation_UnlimitedText = 31,       // UT
    ValueRepresentation_NotSupported = 32
  };

  enum DicomTransferSyntax : int32_t
  {
    DicomTransferSyntax_LittleEndianImplicit = 0,
    DicomTransferSyntax_LittleEndianExplicit = 1,
    DicomTransferSyntax_DeflatedLittleEndianExplicit = 2,
    DicomTransferSyntax_BigEndianExplicit = 3,
    DicomTransferSyntax_JPEGProcess1 = 4,
    DicomTransferSyntax_JPEGProcess2_4 = 5,
    DicomTransferSyntax_JPEGProcess3_5 = 6,
    DicomTransferSyntax_JPEGProcess6_8 = 7,
    DicomTransferSyntax_JPEGProcess7_9 = 8,
    DicomTransferSyntax_JPEGProcess10_12 = 9,
    DicomTransferSyntax_JPEGProcess11_13 = 10,
    DicomTransferSyntax_JPEGProcess14 = 11,
    DicomTransferSyntax_JPEGProcess15 = 12,
    DicomTransferSyntax_JPEGProcess16_18 = 13,
    DicomTransferSyntax_JPEGProcess17_19 = 14,
    DicomTransferSyntax_JPEGProcess20_22 = 15,
    DicomTransferSyntax_JPEGProcess21_23 = 16,
    DicomTransferSyntax_JPEGProcess24_26 = 17,
    DicomTransferSyntax_JPEGProcess25_27 = 18,
    DicomTransferSyntax_JPEGProcess28 = 19,
    DicomTransferSyntax_JPEGProcess29 = 20,
    DicomTransferSyntax_JPEGProcess14SV1 = 21,
    DicomTransferSyntax_JPEGLSLossless = 22,
    DicomTransferSyntax_JPEGLSLossy = 23,
    DicomTransferSyntax_JPEG2000LosslessOnly = 24,
    DicomTransferSyntax_JPEG2000 = 25,
    DicomTransferSyntax_JPEG2000MulticomponentLosslessOnly = 26,
    DicomTransferSyntax_JPEG2000Multicomponent = 27,
    DicomTransferSyntax_JPIPReferenced = 28,
    DicomTransferSyntax_JPIPReferencedDeflate = 29,
    DicomTransferSyntax_MPEG2MainProfileAtMainLevel = 30,
    DicomTransferSyntax_MPEG2MainProfileAtHighLevel = 31,
    DicomTransferSyntax_MPEG4HighProfileLevel4_1 = 32,
    DicomTransferSyntax_MPEG4BDcompatibleHighProfileLevel4_1 = 33,
    DicomTransferSyntax_MPEG4HighProfileLevel4_2_For2DVideo = 34,
    DicomTransferSyntax_MPEG4HighProfileLevel4_2_For3DVideo = 35,
    DicomTransferSyntax_MPEG4StereoHighProfileLevel4_2 = 36,
    DicomTransferSyntax_HEVCMainProfileLevel5_1 = 37,
    DicomTransferSyntax_HEVCMain10ProfileLevel5_1 = 38,
    DicomTransferSyntax_RLELossless = 39,
    DicomTransferSyntax_RFC2557MimeEncapsulation = 40,
    DicomTransferSyntax_XML = 41
  };

  // Conversions to text. Each returns a static text; unless noted, a value outside the
  // enumeration raises ErrorCode_ParameterOutOfRange.

  // "Unknown error code" for numbers outside the tables, "Error encountered within some plugin"
  // from ErrorCode_START_PLUGINS upwards; never raises.
  const char* EnumerationToString(ErrorCode code);

  // 500 for every code without a status of its own; never raises.
  HttpStatus ConvertErrorCodeToHttpStatus(ErrorCode code);

  // "?" for an unknown method; never raises.
  const char* EnumerationToString(HttpMethod method);

  const char* EnumerationToString(HttpStatus status);

  const char* EnumerationToString(ResourceType type);

  const char* EnumerationToString(ImageFormat format);

  const char* EnumerationToString(PhotometricInterpretation photometric);

  const char* EnumerationToString(RequestOrigin origin);

  const char* EnumerationToString(PixelFormat format);

  const char* EnumerationToString(ModalityManufacturer manufacturer);

  const char* EnumerationToString(DicomRequestType type);

  const char* EnumerationToString(DicomVersion version);

  const char* EnumerationToString(JobState state);

  const char* EnumerationToString(Endianness endianness);

  const char* EnumerationToString(DicomToJsonFormat format);

  // "Unknown failure reason" for an unknown status; never raises.
  const char* EnumerationToString(StorageCommitmentFailureReason reason);

  const char* EnumerationToString(MimeType mime);

  const char* EnumerationToString(Encoding encoding);

  const char* EnumerationToString(ValueRepresentation vr);

  // Conversions from text. Matching is exact and case-sensitive unless noted; an unknown text
  // raises ErrorCode_ParameterOutOfRange.

  // Case-insensitive: "latin1" and "LATIN1" both give Encoding_Latin1.
  Encoding StringToEncoding(const std::string& encoding);

  // Case-insensitive; also accepts the plurals and "IMAGE"/"IMAGES" for instances.
  ResourceType StringToResourceType(const std::string& type);

  // Case-insensitive.
  ImageFormat StringToImageFormat(const std::string& format);

  // "Unknown" is not accepted.
  PhotometricInterpretation StringToPhotometricInterpretation(const std::string& photometric);

  JobState StringToJobState(const std::string& state);

  RequestOrigin StringToRequestOrigin(const std::string& origin);

  // Accepts the obsolete manufacturer names too, with a warning in the log.
  ModalityManufacturer StringToModalityManufacturer(const std::string& manufacturer);

  DicomToJsonFormat StringToDicomToJsonFormat(const std::string& format);

  DicomVersion StringToDicomVersion(const std::string& version);

  // An unsupported text raises when `throwIfUnsupported` is set, otherwise it is logged at INFO
  // level and gives ValueRepresentation_NotSupported.
  ValueRepresentation StringToValueRepresentation(const std::string& vr, bool throwIfUnsupported);

  // Accepts "image/jpg" and "text/xml" as aliases; never accepts the metrics format.
  MimeType StringToMimeType(const std::string& mime);

  // The same texts as StringToMimeType; returns false (target untouched) instead of raising.
  bool LookupMimeType(MimeType& target, const std::string& mime);

  // Pixel formats.

  // The size of one pixel in bytes.
  unsigned int GetBytesPerPixel(PixelFormat format);

  // The DICOM hierarchy.

  // Patient to study, study to series, series to instance; an instance has no child (raises).
  ResourceType GetChildResourceType(ResourceType type);

  // The reverse of GetChildResourceType; a patient has no parent (raises).
  ResourceType GetParentResourceType(ResourceType type);

  // True when `level` is `reference` or above it (patient above study above series above
  // instance).
  bool IsResourceLevelAboveOrEqual(ResourceType level, ResourceType reference);

  // The DICOM module of the patient, study or series level; an instance raises.
  DicomModule GetModule(ResourceType type);

  // "PATIENT", "STUDY", "SERIES", "IMAGE".
  const char* ResourceTypeToDicomQueryRetrieveLevel(ResourceType type);

  // "patient", "studies", "Series", ...
  const char* GetResourceTypeText(ResourceType type, bool isPlural, bool isUpperCase);

  // Transfer syntaxes.

  // The DICOM UID, e.g. "1.2.840.10008.1.2.1".
  const char* GetTransferSyntaxUid(DicomTransferSyntax syntax);

  bool IsRetiredTransferSyntax(DicomTransferSyntax syntax);

  // Clears `target`, then fills it with every known transfer syntax.
  void GetAllDicomTransferSyntaxes(std::set<DicomTransferSyntax>& target);

  // Exact match of a UID; returns false (target untouched) for an unknown UID.
  bool LookupTransferSyntax(DicomTransferSyntax& target, const std::string& uid);

  // Value representations.

  // True for the VRs stored as binary numbers or raw bytes (AT, FL, FD, OB, OD, OF, OL, OW, SL,
  // SQ, SS, UL, UN, US); raises for ValueRepresentation_NotSupported and unknown values.
  bool IsBinaryValueRepresentation(ValueRepresentation vr);

  // Storage areas.

  // True for the range reserved to user-defined content types (1024 to 65535 inclusive).
  bool IsUserContentType(FileContentType type);

  // Character sets.

  // The value of Specific Character Set (0008,0005) for an encoding; Windows1251 has none
  // (raises).
  const char* GetDicomSpecificCharacterSet(Encoding encoding);

  // Reads a Specific Character Set, tolerating surrounding blanks, any letter case and
  // underscores written instead of blanks; returns false (target untouched) for an unknown one.
  bool GetDicomEncoding(Encoding& target, const char* specificCharacterSet);

  // The encoding assumed for DICOM text without a Specific Character Set, process-wide;
  // initially Latin1. Thread-safe.
  Encoding GetDefaultDicomEncoding();

  void SetDefaultDicomEncoding(Encoding encoding);
} // namespace Velkora
