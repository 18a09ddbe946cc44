// Texts of the framework's enumerations and the conversions between values and texts.
#include "Core/Enumerations.h"

#include "Core/CoreLog.h"
#include "Core/VelkoraException.h"

#include <mutex>

namespace Velkora
{
  namespace
  {
    template <typename Enum>
    struct TextEntry
    {
      Enum value;
      const char* text;
    };

    // nullptr when the value is not in the table.
    template <typename Enum, size_t N>
    const char* FindText(const TextEntry<Enum> (&table)[N], Enum value)
    {
      for (const TextEntry<Enum>& entry : table)
      {
        if (entry.value == value)
        {
          return entry.text;
        }
      }
      return nullptr;
    }

    // Exact, byte-wise comparison: a text with an embedded NUL never matches.
    template <typename Enum, size_t N>
    bool FindValue(Enum& target, const TextEntry<Enum> (&table)[N], const std::string& text)
    {
      for (const TextEntry<Enum>& entry : table)
      {
        if (text == entry.text)
        {
          target = entry.value;
          return true;
        }
      }
      return false;
    }

    template <typename Enum, size_t N>
    const char* GetTextOrThrow(const TextEntry<Enum> (&table)[N], Enum value)
    {
      const char* text = FindText(table, value);
      if (text == nullptr)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return text;
    }

    template <typename Enum, size_t N>
    Enum GetValueOrThrow(const TextEntry<Enum> (&table)[N], const std::string& text)
    {
      Enum value;
      if (!FindValue(value, table, text))
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return value;
    }

    // Byte-wise, with the letters of the "C" locale only, as every text of the framework.
    std::string ToUpperAscii(const std::string& source)
    {
      std::string result = source;
      for (char& c : result)
      {
        if (c >= 'a' && c <= 'z')
        {
          c = static_cast<char>(c - 'a' + 'A');
        }
      }
      return result;
    }

    // Without the ASCII blanks (space, tab, line feed, vertical tab, form feed, carriage
    // return) at both ends.
    std::string StripAsciiBlanks(const std::string& source)
    {
      const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
      size_t first = 0;
      size_t last = source.size();
      while (first < last && isBlank(source[first]))
      {
        first++;
      }
      while (last > first && isBlank(source[last - 1]))
      {
        last--;
      }
      return source.substr(first, last - first);
    }

    void ReplaceAll(std::string& target, const std::string& pattern, const std::string& by)
    {
      size_t position = target.find(pattern);
      while (position != std::string::npos)
      {
        target.replace(position, pattern.size(), by);
        position = target.find(pattern, position + by.size());
      }
    }

    struct ErrorCodeEntry
    {
      ErrorCode code;
      const char* text;
      HttpStatus status;
    };

    const ErrorCodeEntry ERROR_CODES[] = {
        {ErrorCode_InternalError, "Internal error", HttpStatus_500_InternalServerError},
        {ErrorCode_Success, "Success", HttpStatus_200_Ok},
        {ErrorCode_Plugin, "Error encountered within the plugin engine",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NotImplemented, "Not implemented yet", HttpStatus_500_InternalServerError},
        {ErrorCode_ParameterOutOfRange, "Parameter out of range", HttpStatus_400_BadRequest},
        {ErrorCode_NotEnoughMemory, "The server hosting Velkora is running out of memory",
         HttpStatus_500_InternalServerError},
        {ErrorCode_BadParameterType, "Bad type for a parameter", HttpStatus_400_BadRequest},
        {ErrorCode_BadSequenceOfCalls, "Bad sequence of calls", HttpStatus_500_InternalServerError},
        {ErrorCode_InexistentItem, "Accessing an inexistent item", HttpStatus_404_NotFound},
        {ErrorCode_BadRequest, "Bad request", HttpStatus_400_BadRequest},
        {ErrorCode_NetworkProtocol, "Error in the network protocol",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SystemCommand, "Error while calling a system command",
         HttpStatus_500_InternalServerError},
        {ErrorCode_Database, "Error with the database engine", HttpStatus_500_InternalServerError},
        {ErrorCode_UriSyntax, "Badly formatted URI", HttpStatus_400_BadRequest},
        {ErrorCode_InexistentFile, "Inexistent file", HttpStatus_404_NotFound},
        {ErrorCode_CannotWriteFile, "Cannot write to file", HttpStatus_500_InternalServerError},
        {ErrorCode_BadFileFormat, "Bad file format", HttpStatus_400_BadRequest},
        {ErrorCode_Timeout, "Timeout", HttpStatus_500_InternalServerError},
        {ErrorCode_UnknownResource, "Unknown resource", HttpStatus_404_NotFound},
        {ErrorCode_IncompatibleDatabaseVersion, "Incompatible version of the database",
         HttpStatus_500_InternalServerError},
        {ErrorCode_FullStorage, "The file storage is full", HttpStatus_500_InternalServerError},
        {ErrorCode_CorruptedFile, "Corrupted file (e.g. inconsistent MD5 hash)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_InexistentTag, "Inexistent tag", HttpStatus_404_NotFound},
        {ErrorCode_ReadOnly, "Cannot modify a read-only data structure",
         HttpStatus_500_InternalServerError},
        {ErrorCode_IncompatibleImageFormat, "Incompatible format of the images",
         HttpStatus_500_InternalServerError},
        {ErrorCode_IncompatibleImageSize, "Incompatible size of the images",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SharedLibrary, "Error while using a shared library (plugin)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_UnknownPluginService, "Plugin invoking an unknown service",
         HttpStatus_500_InternalServerError},
        {ErrorCode_UnknownDicomTag, "Unknown DICOM tag", HttpStatus_500_InternalServerError},
        {ErrorCode_BadJson, "Cannot parse a JSON document", HttpStatus_400_BadRequest},
        {ErrorCode_BadCredentials, "Bad credentials were provided to an HTTP request",
         HttpStatus_401_Unauthorized},
        {ErrorCode_BadFont, "Badly formatted font file", HttpStatus_500_InternalServerError},
        {ErrorCode_DatabasePlugin,
         "The plugin implementing a custom database back-end does not fulfill the proper interface",
         HttpStatus_500_InternalServerError},
        {ErrorCode_StorageAreaPlugin, "Error in the plugin implementing a custom storage area",
         HttpStatus_500_InternalServerError},
        {ErrorCode_EmptyRequest, "The request is empty", HttpStatus_500_InternalServerError},
        {ErrorCode_NotAcceptable,
         "Cannot send a response which is acceptable according to the Accept HTTP header",
         HttpStatus_406_NotAcceptable},
        {ErrorCode_NullPointer, "Cannot handle a NULL pointer", HttpStatus_500_InternalServerError},
        {ErrorCode_DatabaseUnavailable,
         "The database is currently not available (probably a transient situation)",
         HttpStatus_503_ServiceUnavailable},
        {ErrorCode_CanceledJob, "This job was canceled", HttpStatus_500_InternalServerError},
        {ErrorCode_BadGeometry, "Geometry error encountered in Krale",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SslInitialization,
         "Cannot initialize SSL encryption, check out your certificates",
         HttpStatus_500_InternalServerError},
        {ErrorCode_RemovedFunction,
         "Calling a function that has been removed from the Velkora Framework",
         HttpStatus_500_InternalServerError},
        {ErrorCode_BadRange, "Incorrect range request",
         HttpStatus_416_RequestedRangeNotSatisfiable},
        {ErrorCode_DatabaseCannotSerialize,
         "Database could not serialize access due to concurrent update, the transaction should be "
         "retried",
         HttpStatus_503_ServiceUnavailable},
        {ErrorCode_BadRevision,
         "A bad revision number was provided, which might indicate conflict between multiple "
         "writers",
         HttpStatus_409_Conflict},
        {ErrorCode_DuplicateMainDicomTag,
         "A main DICOM Tag has been defined multiple times for the same resource level",
         HttpStatus_500_InternalServerError},
        {ErrorCode_ForbiddenAccess, "Access to a resource is forbidden", HttpStatus_403_Forbidden},
        {ErrorCode_SQLiteNotOpened, "SQLite: The database is not opened",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteAlreadyOpened, "SQLite: Connection is already open",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteCannotOpen, "SQLite: Unable to open the database",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteStatementAlreadyUsed,
         "SQLite: This cached statement is already being referred to",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteExecute, "SQLite: Cannot execute a command",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteRollbackWithoutTransaction,
         "SQLite: Rolling back a nonexistent transaction (have you called Begin()?)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteCommitWithoutTransaction, "SQLite: Committing a nonexistent transaction",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteRegisterFunction, "SQLite: Unable to register a function",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteFlush, "SQLite: Unable to flush the database",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteCannotRun, "SQLite: Cannot run a cached statement",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteCannotStep, "SQLite: Cannot step over a cached statement",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteBindOutOfRange, "SQLite: Bing a value while out of range (serious error)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLitePrepareStatement, "SQLite: Cannot prepare a cached statement",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteTransactionAlreadyStarted, "SQLite: Beginning the same transaction twice",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteTransactionCommit, "SQLite: Failure when committing the transaction",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SQLiteTransactionBegin, "SQLite: Cannot start a transaction",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DirectoryOverFile,
         "The directory to be created is already occupied by a regular file",
         HttpStatus_500_InternalServerError},
        {ErrorCode_FileStorageCannotWrite,
         "Unable to create a subdirectory or a file in the file storage",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DirectoryExpected, "The specified path does not point to a directory",
         HttpStatus_500_InternalServerError},
        {ErrorCode_HttpPortInUse, "The TCP port of the HTTP server is privileged or already in use",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DicomPortInUse,
         "The TCP port of the DICOM server is privileged or already in use",
         HttpStatus_500_InternalServerError},
        {ErrorCode_BadHttpStatusInRest, "This HTTP status is not allowed in a REST API",
         HttpStatus_500_InternalServerError},
        {ErrorCode_RegularFileExpected, "The specified path does not point to a regular file",
         HttpStatus_500_InternalServerError},
        {ErrorCode_PathToExecutable, "Unable to get the path to the executable",
         HttpStatus_500_InternalServerError},
        {ErrorCode_MakeDirectory, "Cannot create a directory", HttpStatus_500_InternalServerError},
        {ErrorCode_BadApplicationEntityTitle,
         "An application entity title (AET) cannot be empty or be longer than 16 characters",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoCFindHandler, "No request handler factory for DICOM C-FIND SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoCMoveHandler, "No request handler factory for DICOM C-MOVE SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoCStoreHandler, "No request handler factory for DICOM C-STORE SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoApplicationEntityFilter, "No application entity filter",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoSopClassOrInstance,
         "DicomUserConnection: Unable to find the SOP class and instance",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoPresentationContext,
         "DicomUserConnection: No acceptable presentation context for modality",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DicomFindUnavailable,
         "DicomUserConnection: The C-FIND command is not supported by the remote SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DicomMoveUnavailable,
         "DicomUserConnection: The C-MOVE command is not supported by the remote SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_CannotStoreInstance, "Cannot store an instance",
         HttpStatus_500_InternalServerError},
        {ErrorCode_CreateDicomNotString,
         "Only string values are supported when creating DICOM instances",
         HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomOverrideTag,
         "Trying to override a value inherited from a parent module", HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomUseContent,
         "Use \"Content\" to inject an image into a new DICOM instance", HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomNoPayload, "No payload is present for one instance in the series",
         HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomUseDataUriScheme,
         "The payload of the DICOM instance must be specified according to Data URI scheme",
         HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomBadParent,
         "Trying to attach a new DICOM instance to an inexistent resource",
         HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomParentIsInstance,
         "Trying to attach a new DICOM instance to an instance (must be a series, study or "
         "patient)",
         HttpStatus_400_BadRequest},
        {ErrorCode_CreateDicomParentEncoding, "Unable to get the encoding of the parent resource",
         HttpStatus_500_InternalServerError},
        {ErrorCode_UnknownModality, "Unknown modality", HttpStatus_500_InternalServerError},
        {ErrorCode_BadJobOrdering, "Bad ordering of filters in a job",
         HttpStatus_500_InternalServerError},
        {ErrorCode_JsonToLuaTable, "Cannot convert the given JSON object to a Lua table",
         HttpStatus_500_InternalServerError},
        {ErrorCode_CannotCreateLua, "Cannot create the Lua context",
         HttpStatus_500_InternalServerError},
        {ErrorCode_CannotExecuteLua, "Cannot execute a Lua command",
         HttpStatus_500_InternalServerError},
        {ErrorCode_LuaAlreadyExecuted,
         "Arguments cannot be pushed after the Lua function is executed",
         HttpStatus_500_InternalServerError},
        {ErrorCode_LuaBadOutput, "The Lua function does not give the expected number of outputs",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NotLuaPredicate,
         "The Lua function is not a predicate (only true/false outputs allowed)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_LuaReturnsNoString, "The Lua function does not return a string",
         HttpStatus_500_InternalServerError},
        {ErrorCode_StorageAreaAlreadyRegistered,
         "Another plugin has already registered a custom storage area",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DatabaseBackendAlreadyRegistered,
         "Another plugin has already registered a custom database back-end",
         HttpStatus_500_InternalServerError},
        {ErrorCode_DatabaseNotInitialized,
         "Plugin trying to call the database during its initialization",
         HttpStatus_500_InternalServerError},
        {ErrorCode_SslDisabled, "Velkora has been built without SSL support",
         HttpStatus_500_InternalServerError},
        {ErrorCode_CannotOrderSlices, "Unable to order the slices of the series",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoWorklistHandler, "No request handler factory for DICOM C-Find Modality SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_AlreadyExistingTag, "Cannot override the value of a tag that already exists",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoStorageCommitmentHandler,
         "No request handler factory for DICOM N-ACTION SCP (storage commitment)",
         HttpStatus_500_InternalServerError},
        {ErrorCode_NoCGetHandler, "No request handler factory for DICOM C-GET SCP",
         HttpStatus_500_InternalServerError},
        {ErrorCode_UnsupportedMediaType, "Unsupported media type",
         HttpStatus_415_UnsupportedMediaType},
    };

    const ErrorCodeEntry* FindErrorCode(ErrorCode code)
    {
      for (const ErrorCodeEntry& entry : ERROR_CODES)
      {
        if (entry.code == code)
        {
          return &entry;
        }
      }
      return nullptr;
    }

    const TextEntry<HttpMethod> HTTP_METHODS[] = {
        {HttpMethod_Get, "GET"},
        {HttpMethod_Post, "POST"},
        {HttpMethod_Delete, "DELETE"},
        {HttpMethod_Put, "PUT"},
    };

    const TextEntry<HttpStatus> HTTP_STATUSES[] = {
        {HttpStatus_100_Continue, "Continue"},
        {HttpStatus_101_SwitchingProtocols, "Switching Protocols"},
        {HttpStatus_102_Processing, "Processing"},
        {HttpStatus_200_Ok, "OK"},
        {HttpStatus_201_Created, "Created"},
        {HttpStatus_202_Accepted, "Accepted"},
        {HttpStatus_203_NonAuthoritativeInformation, "Non-Authoritative Information"},
        {HttpStatus_204_NoContent, "No Content"},
        {HttpStatus_205_ResetContent, "Reset Content"},
        {HttpStatus_206_PartialContent, "Partial Content"},
        {HttpStatus_207_MultiStatus, "Multi-Status"},
        {HttpStatus_208_AlreadyReported, "Already Reported"},
        {HttpStatus_226_IMUsed, "IM Used"},
        {HttpStatus_300_MultipleChoices, "Multiple Choices"},
        {HttpStatus_301_MovedPermanently, "Moved Permanently"},
        {HttpStatus_302_Found, "Found"},
        {HttpStatus_303_SeeOther, "See Other"},
        {HttpStatus_304_NotModified, "Not Modified"},
        {HttpStatus_305_UseProxy, "Use Proxy"},
        {HttpStatus_307_TemporaryRedirect, "Temporary Redirect"},
        {HttpStatus_400_BadRequest, "Bad Request"},
        {HttpStatus_401_Unauthorized, "Unauthorized"},
        {HttpStatus_402_PaymentRequired, "Payment Required"},
        {HttpStatus_403_Forbidden, "Forbidden"},
        {HttpStatus_404_NotFound, "Not Found"},
        {HttpStatus_405_MethodNotAllowed, "Method Not Allowed"},
        {HttpStatus_406_NotAcceptable, "Not Acceptable"},
        {HttpStatus_407_ProxyAuthenticationRequired, "Proxy Authentication Required"},
        {HttpStatus_408_RequestTimeout, "Request Timeout"},
        {HttpStatus_409_Conflict, "Conflict"},
        {HttpStatus_410_Gone, "Gone"},
        {HttpStatus_411_LengthRequired, "Length Required"},
        {HttpStatus_412_PreconditionFailed, "Precondition Failed"},
        {HttpStatus_413_RequestEntityTooLarge, "Request Entity Too Large"},
        {HttpStatus_414_RequestUriTooLong, "Request-URI Too Long"},
        {HttpStatus_415_UnsupportedMediaType, "Unsupported Media Type"},
        {HttpStatus_416_RequestedRangeNotSatisfiable, "Requested Range Not Satisfiable"},
        {HttpStatus_417_ExpectationFailed, "Expectation Failed"},
        {HttpStatus_422_UnprocessableEntity, "Unprocessable Entity"},
        {HttpStatus_423_Locked, "Locked"},
        {HttpStatus_424_FailedDependency, "Failed Dependency"},
        {HttpStatus_426_UpgradeRequired, "Upgrade Required"},
        {HttpStatus_500_InternalServerError, "Internal Server Error"},
        {HttpStatus_501_NotImplemented, "Not Implemented"},
        {HttpStatus_502_BadGateway, "Bad Gateway"},
        {HttpStatus_503_ServiceUnavailable, "Service Unavailable"},
        {HttpStatus_504_GatewayTimeout, "Gateway Timeout"},
        {HttpStatus_505_HttpVersionNotSupported, "HTTP Version Not Supported"},
        {HttpStatus_506_VariantAlsoNegotiates, "Variant Also Negotiates"},
        {HttpStatus_507_InsufficientStorage, "Insufficient Storage"},
        {HttpStatus_509_BandwidthLimitExceeded, "Bandwidth Limit Exceeded"},
        {HttpStatus_510_NotExtended, "Not Extended"},
    };

    const TextEntry<ResourceType> RESOURCE_TYPES[] = {
        {ResourceType_Patient, "Patient"},
        {ResourceType_Study, "Study"},
        {ResourceType_Series, "Series"},
        {ResourceType_Instance, "Instance"},
    };

    // Parsed after upper-casing.
    const TextEntry<ResourceType> RESOURCE_TYPE_NAMES[] = {
        {ResourceType_Patient, "PATIENT"}, {ResourceType_Patient, "PATIENTS"},
        {ResourceType_Study, "STUDY"},     {ResourceType_Study, "STUDIES"},
        {ResourceType_Series, "SERIES"},   {ResourceType_Instance, "INSTANCE"},
        {ResourceType_Instance, "IMAGE"},  {ResourceType_Instance, "INSTANCES"},
        {ResourceType_Instance, "IMAGES"},
    };

    const TextEntry<ResourceType> QUERY_RETRIEVE_LEVELS[] = {
        {ResourceType_Patient, "PATIENT"},
        {ResourceType_Study, "STUDY"},
        {ResourceType_Series, "SERIES"},
        {ResourceType_Instance, "IMAGE"},
    };

    struct ResourceTypeTexts
    {
      ResourceType type;
      const char* singular;
      const char* plural;
      const char* capitalSingular;
      const char* capitalPlural;
    };

    const ResourceTypeTexts RESOURCE_TYPE_TEXTS[] = {
        {ResourceType_Patient, "patient", "patients", "Patient", "Patients"},
        {ResourceType_Study, "study", "studies", "Study", "Studies"},
        {ResourceType_Series, "series", "series", "Series", "Series"},
        {ResourceType_Instance, "instance", "instances", "Instance", "Instances"},
    };

    const TextEntry<ImageFormat> IMAGE_FORMATS[] = {
        {ImageFormat_Png, "Png"},
    };

    const TextEntry<PhotometricInterpretation> PHOTOMETRIC_INTERPRETATIONS[] = {
        {PhotometricInterpretation_ARGB, "ARGB"},
        {PhotometricInterpretation_CMYK, "CMYK"},
        {PhotometricInterpretation_HSV, "HSV"},
        {PhotometricInterpretation_Monochrome1, "MONOCHROME1"},
        {PhotometricInterpretation_Monochrome2, "MONOCHROME2"},
        {PhotometricInterpretation_Palette, "PALETTE COLOR"},
        {PhotometricInterpretation_RGB, "RGB"},
        {PhotometricInterpretation_YBRFull, "YBR_FULL"},
        {PhotometricInterpretation_YBRFull422, "YBR_FULL_422"},
        {PhotometricInterpretation_YBRPartial420, "YBR_PARTIAL_420"},
        {PhotometricInterpretation_YBRPartial422, "YBR_PARTIAL_422"},
        {PhotometricInterpretation_YBR_ICT, "YBR_ICT"},
        {PhotometricInterpretation_YBR_RCT, "YBR_RCT"},
    };

    const TextEntry<RequestOrigin> REQUEST_ORIGINS[] = {
        {RequestOrigin_Unknown, "Unknown"}, {RequestOrigin_DicomProtocol, "DicomProtocol"},
        {RequestOrigin_RestApi, "RestApi"}, {RequestOrigin_Plugins, "Plugins"},
        {RequestOrigin_Lua, "Lua"},         {RequestOrigin_WebDav, "WebDav"},
    };

    struct PixelFormatEntry
    {
      PixelFormat format;
      const char* text;
      unsigned int bytesPerPixel;
    };

    const PixelFormatEntry PIXEL_FORMATS[] = {
        {PixelFormat_RGB24, "RGB24", 3},
        {PixelFormat_RGBA32, "RGBA32", 4},
        {PixelFormat_Grayscale8, "Grayscale (unsigned 8bpp)", 1},
        {PixelFormat_Grayscale16, "Grayscale (unsigned 16bpp)", 2},
        {PixelFormat_SignedGrayscale16, "Grayscale (signed 16bpp)", 2},
        {PixelFormat_Float32, "Grayscale (float 32bpp)", 4},
        {PixelFormat_BGRA32, "BGRA32", 4},
        {PixelFormat_Grayscale32, "Grayscale (unsigned 32bpp)", 4},
        {PixelFormat_RGB48, "RGB48", 6},
        {PixelFormat_Grayscale64, "Grayscale (unsigned 64bpp)", 8},
        // Given a text too, so that logging an image of this format cannot fail.
        {PixelFormat_RGBA64, "RGBA64", 8},
    };

    const PixelFormatEntry& GetPixelFormatEntry(PixelFormat format)
    {
      for (const PixelFormatEntry& entry : PIXEL_FORMATS)
      {
        if (entry.format == format)
        {
          return entry;
        }
      }
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    const TextEntry<ModalityManufacturer> MODALITY_MANUFACTURERS[] = {
        {ModalityManufacturer_Generic, "Generic"},
        {ModalityManufacturer_GenericNoWildcardInDates, "GenericNoWildcardInDates"},
        {ModalityManufacturer_GenericNoUniversalWildcard, "GenericNoUniversalWildcard"},
        {ModalityManufacturer_Vitrea, "Vitrea"},
        {ModalityManufacturer_GE, "GE"},
    };

    // Names that older configuration files may still hold, with the value replacing each.
    const TextEntry<ModalityManufacturer> OBSOLETE_MODALITY_MANUFACTURERS[] = {
        {ModalityManufacturer_GenericNoWildcardInDates, "AgfaImpax"},
        {ModalityManufacturer_GenericNoWildcardInDates, "SyngoVia"},
        {ModalityManufacturer_Generic, "EFilm2"},
        {ModalityManufacturer_Generic, "MedInria"},
        {ModalityManufacturer_Generic, "ClearCanvas"},
        {ModalityManufacturer_Generic, "Dcm4Chee"},
    };

    const TextEntry<DicomRequestType> DICOM_REQUEST_TYPES[] = {
        {DicomRequestType_Echo, "Echo"},
        {DicomRequestType_Find, "Find"},
        {DicomRequestType_FindWorklist, "FindWorklist"},
        {DicomRequestType_Get, "Get"},
        {DicomRequestType_Move, "Move"},
        {DicomRequestType_Store, "Store"},
        {DicomRequestType_NAction, "N-ACTION"},
        {DicomRequestType_NEventReport, "N-EVENT-REPORT"},
    };

    const TextEntry<DicomVersion> DICOM_VERSIONS[] = {
        {DicomVersion_2008, "2008"},
        {DicomVersion_2017c, "2017c"},
        {DicomVersion_2021b, "2021b"},
        {DicomVersion_2023b, "2023b"},
    };

    const TextEntry<JobState> JOB_STATES[] = {
        {JobState_Pending, "Pending"}, {JobState_Running, "Running"}, {JobState_Success, "Success"},
        {JobState_Failure, "Failure"}, {JobState_Paused, "Paused"},   {JobState_Retry, "Retry"},
    };

    const TextEntry<Endianness> ENDIANNESSES[] = {
        {Endianness_Unknown, "Unknown endianness"},
        {Endianness_Big, "Big-endian"},
        {Endianness_Little, "Little-endian"},
    };

    const TextEntry<DicomToJsonFormat> DICOM_TO_JSON_FORMATS[] = {
        {DicomToJsonFormat_Full, "Full"},
        {DicomToJsonFormat_Short, "Short"},
        {DicomToJsonFormat_Simplify, "Simplify"},
    };

    const TextEntry<StorageCommitmentFailureReason> STORAGE_COMMITMENT_FAILURE_REASONS[] = {
        {StorageCommitmentFailureReason_Success, "Success"},
        {StorageCommitmentFailureReason_ProcessingFailure,
         "A general failure in processing the operation was encountered"},
        {StorageCommitmentFailureReason_NoSuchObjectInstance,
         "One or more of the elements in the Referenced SOP Instance Sequence was not available"},
        {StorageCommitmentFailureReason_ClassInstanceConflict,
         "The SOP Class of an element in the Referenced SOP Instance Sequence did not correspond "
         "to the SOP class registered for this SOP Instance at the SCP"},
        {StorageCommitmentFailureReason_ReferencedSOPClassNotSupported,
         "Storage Commitment has been requested for a SOP Instance with a SOP Class that is not "
         "supported by the SCP"},
        {StorageCommitmentFailureReason_DuplicateTransactionUID,
         "The Transaction UID of the Storage Commitment Request is already in use"},
        {StorageCommitmentFailureReason_ResourceLimitation,
         "The SCP does not currently have enough resources to store the requested SOP Instance(s)"},
    };

    const TextEntry<MimeType> MIME_TYPES[] = {
        {MimeType_Binary, "application/octet-stream"},
        {MimeType_Css, "text/css"},
        {MimeType_Dicom, "application/dicom"},
        {MimeType_Gif, "image/gif"},
        {MimeType_Gzip, "application/gzip"},
        {MimeType_Html, "text/html"},
        {MimeType_JavaScript, "application/javascript"},
        {MimeType_Jpeg, "image/jpeg"},
        {MimeType_Jpeg2000, "image/jp2"},
        {MimeType_Json, "application/json"},
        {MimeType_NaCl, "application/x-nacl"},
        {MimeType_PNaCl, "application/x-pnacl"},
        {MimeType_Pam, "image/x-portable-arbitrarymap"},
        {MimeType_Pdf, "application/pdf"},
        {MimeType_PlainText, "text/plain"},
        {MimeType_Png, "image/png"},
        {MimeType_Svg, "image/svg+xml"},
        {MimeType_WebAssembly, "application/wasm"},
        {MimeType_Xml, "application/xml"},
        {MimeType_Woff, "application/x-font-woff"},
        {MimeType_Woff2, "font/woff2"},
        {MimeType_Zip, "application/zip"},
        {MimeType_PrometheusText, "text/plain; version=0.0.4"},
        {MimeType_DicomWebJson, "application/dicom+json"},
        {MimeType_DicomWebXml, "application/dicom+xml"},
        {MimeType_Ico, "image/x-icon"},
        {MimeType_Mtl, "model/mtl"},
        {MimeType_Obj, "model/obj"},
        {MimeType_Stl, "model/stl"},
    };

    const TextEntry<MimeType> MIME_TYPE_ALIASES[] = {
        {MimeType_Jpeg, "image/jpg"},
        {MimeType_Xml, "text/xml"},
    };

    struct EncodingEntry
    {
      Encoding encoding;
      const char* text;
      const char* specificCharacterSet; // nullptr when DICOM has none
      const char* name;                 // upper-case, as parsed by StringToEncoding
    };

    const EncodingEntry ENCODINGS[] = {
        {Encoding_Ascii, "Ascii", "ISO_IR 6", "ASCII"},
        {Encoding_Utf8, "Utf8", "ISO_IR 192", "UTF8"},
        {Encoding_Latin1, "Latin1", "ISO_IR 100", "LATIN1"},
        {Encoding_Latin2, "Latin2", "ISO_IR 101", "LATIN2"},
        {Encoding_Latin3, "Latin3", "ISO_IR 109", "LATIN3"},
        {Encoding_Latin4, "Latin4", "ISO_IR 110", "LATIN4"},
        {Encoding_Latin5, "Latin5", "ISO_IR 148", "LATIN5"},
        {Encoding_Cyrillic, "Cyrillic", "ISO_IR 144", "CYRILLIC"},
        {Encoding_Windows1251, "Windows1251", nullptr, "WINDOWS1251"},
        {Encoding_Arabic, "Arabic", "ISO_IR 127", "ARABIC"},
        {Encoding_Greek, "Greek", "ISO_IR 126", "GREEK"},
        {Encoding_Hebrew, "Hebrew", "ISO_IR 138", "HEBREW"},
        {Encoding_Thai, "Thai", "ISO_IR 166", "THAI"},
        {Encoding_Japanese, "Japanese", "ISO_IR 13", "JAPANESE"},
        {Encoding_Chinese, "Chinese", "GB18030", "CHINESE"},
        {Encoding_JapaneseKanji, "JapaneseKanji", "ISO 2022 IR 87", "JAPANESEKANJI"},
        {Encoding_Korean, "Korean", "ISO 2022 IR 149", "KOREAN"},
        {Encoding_SimplifiedChinese, "SimplifiedChinese", "ISO 2022 IR 58", "SIMPLIFIEDCHINESE"},
    };

    const EncodingEntry& GetEncodingEntry(Encoding encoding)
    {
      for (const EncodingEntry& entry : ENCODINGS)
      {
        if (entry.encoding == encoding)
        {
          return entry;
        }
      }
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    // Specific character sets after normalisation (blanks stripped, upper case, blanks instead
    // of underscores after "ISO_IR" and "ISO_2022_IR").
    const TextEntry<Encoding> SPECIFIC_CHARACTER_SETS[] = {
        {Encoding_Ascii, "ISO_IR 6"},
        {Encoding_Ascii, "ISO 2022 IR 6"},
        {Encoding_Utf8, "ISO_IR 192"},
        {Encoding_Latin1, "ISO_IR 100"},
        {Encoding_Latin1, "ISO 2022 IR 100"},
        {Encoding_Latin2, "ISO_IR 101"},
        {Encoding_Latin2, "ISO 2022 IR 101"},
        {Encoding_Latin3, "ISO_IR 109"},
        {Encoding_Latin3, "ISO 2022 IR 109"},
        {Encoding_Latin4, "ISO_IR 110"},
        {Encoding_Latin4, "ISO 2022 IR 110"},
        {Encoding_Latin5, "ISO_IR 148"},
        {Encoding_Latin5, "ISO 2022 IR 148"},
        {Encoding_Cyrillic, "ISO_IR 144"},
        {Encoding_Cyrillic, "ISO 2022 IR 144"},
        {Encoding_Arabic, "ISO_IR 127"},
        {Encoding_Arabic, "ISO 2022 IR 127"},
        {Encoding_Greek, "ISO_IR 126"},
        {Encoding_Greek, "ISO 2022 IR 126"},
        {Encoding_Hebrew, "ISO_IR 138"},
        {Encoding_Hebrew, "ISO 2022 IR 138"},
        {Encoding_Thai, "ISO_IR 166"},
        {Encoding_Thai, "ISO 2022 IR 166"},
        {Encoding_Japanese, "ISO_IR 13"},
        {Encoding_Japanese, "ISO 2022 IR 13"},
        {Encoding_Chinese, "GB18030"},
        {Encoding_Chinese, "GBK"},
        {Encoding_JapaneseKanji, "ISO 2022 IR 87"},
        {Encoding_Korean, "ISO 2022 IR 149"},
        {Encoding_SimplifiedChinese, "ISO 2022 IR 58"},
    };

    struct ValueRepresentationEntry
    {
      ValueRepresentation vr;
      const char* text;
      bool isBinary;
    };

    const ValueRepresentationEntry VALUE_REPRESENTATIONS[] = {
        {ValueRepresentation_ApplicationEntity, "AE", false},
        {ValueRepresentation_AgeString, "AS", false},
        {ValueRepresentation_AttributeTag, "AT", true},
        {ValueRepresentation_CodeString, "CS", false},
        {ValueRepresentation_Date, "DA", false},
        {ValueRepresentation_DecimalString, "DS", false},
        {ValueRepresentation_DateTime, "DT", false},
        {ValueRepresentation_FloatingPointSingle, "FL", true},
        {ValueRepresentation_FloatingPointDouble, "FD", true},
        {ValueRepresentation_IntegerString, "IS", false},
        {ValueRepresentation_LongString, "LO", false},
        {ValueRepresentation_LongText, "LT", false},
        {ValueRepresentation_OtherByte, "OB", true},
        {ValueRepresentation_OtherDouble, "OD", true},
        {ValueRepresentation_OtherFloat, "OF", true},
        {ValueRepresentation_OtherLong, "OL", true},
        {ValueRepresentation_OtherWord, "OW", true},
        {ValueRepresentation_PersonName, "PN", false},
        {ValueRepresentation_ShortString, "SH", false},
        {ValueRepresentation_SignedLong, "SL", true},
        {ValueRepresentation_Sequence, "SQ", true},
        {ValueRepresentation_SignedShort, "SS", true},
        {ValueRepresentation_ShortText, "ST", false},
        {ValueRepresentation_Time, "TM", false},
        {ValueRepresentation_UnlimitedCharacters, "UC", false},
        {ValueRepresentation_UniqueIdentifier, "UI", false},
        {ValueRepresentation_UnsignedLong, "UL", true},
        {ValueRepresentation_Unknown, "UN", true},
        {ValueRepresentation_UniversalResource, "UR", false},
        {ValueRepresentation_UnsignedShort, "US", true},
        {ValueRepresentation_UnlimitedText, "UT", false},
    };

    const char* const VALUE_REPRESENTATION_NOT_SUPPORTED = "Not supported";

    const ValueRepresentationEntry* FindValueRepresentation(ValueRepresentation vr)
    {
      for (const ValueRepresentationEntry& entry : VALUE_REPRESENTATIONS)
      {
        if (entry.vr == vr)
        {
          return &entry;
        }
      }
      return nullptr;
    }

    struct TransferSyntaxEntry
    {
      DicomTransferSyntax syntax;
      const char* uid;
      bool isRetired;
    };

    const TransferSyntaxEntry TRANSFER_SYNTAXES[] = {
        {DicomTransferSyntax_LittleEndianImplicit, "1.2.840.10008.1.2", false},
        {DicomTransferSyntax_LittleEndianExplicit, "1.2.840.10008.1.2.1", false},
        {DicomTransferSyntax_DeflatedLittleEndianExplicit, "1.2.840.10008.1.2.1.99", false},
        {DicomTransferSyntax_BigEndianExplicit, "1.2.840.10008.1.2.2", false},
        {DicomTransferSyntax_JPEGProcess1, "1.2.840.10008.1.2.4.50", false},
        {DicomTransferSyntax_JPEGProcess2_4, "1.2.840.10008.1.2.4.51", false},
        {DicomTransferSyntax_JPEGProcess3_5, "1.2.840.10008.1.2.4.52", true},
        {DicomTransferSyntax_JPEGProcess6_8, "1.2.840.10008.1.2.4.53", true},
        {DicomTransferSyntax_JPEGProcess7_9, "1.2.840.10008.1.2.4.54", true},
        {DicomTransferSyntax_JPEGProcess10_12, "1.2.840.10008.1.2.4.55", true},
        {DicomTransferSyntax_JPEGProcess11_13, "1.2.840.10008.1.2.4.56", true},
        {DicomTransferSyntax_JPEGProcess14, "1.2.840.10008.1.2.4.57", false},
        {DicomTransferSyntax_JPEGProcess15, "1.2.840.10008.1.2.4.58", true},
        {DicomTransferSyntax_JPEGProcess16_18, "1.2.840.10008.1.2.4.59", true},
        {DicomTransferSyntax_JPEGProcess17_19, "1.2.840.10008.1.2.4.60", true},
        {DicomTransferSyntax_JPEGProcess20_22, "1.2.840.10008.1.2.4.61", true},
        {DicomTransferSyntax_JPEGProcess21_23, "1.2.840.10008.1.2.4.62", true},
        {DicomTransferSyntax_JPEGProcess24_26, "1.2.840.10008.1.2.4.63", true},
        {DicomTransferSyntax_JPEGProcess25_27, "1.2.840.10008.1.2.4.64", true},
        {DicomTransferSyntax_JPEGProcess28, "1.2.840.10008.1.2.4.65", true},
        {DicomTransferSyntax_JPEGProcess29, "1.2.840.10008.1.2.4.66", true},
        {DicomTransferSyntax_JPEGProcess14SV1, "1.2.840.10008.1.2.4.70", false},
        {DicomTransferSyntax_JPEGLSLossless, "1.2.840.10008.1.2.4.80", false},
        {DicomTransferSyntax_JPEGLSLossy, "1.2.840.10008.1.2.4.81", false},
        {DicomTransferSyntax_JPEG2000LosslessOnly, "1.2.840.10008.1.2.4.90", false},
        {DicomTransferSyntax_JPEG2000, "1.2.840.10008.1.2.4.91", false},
        {DicomTransferSyntax_JPEG2000MulticomponentLosslessOnly, "1.2.840.10008.1.2.4.92", false},
        {DicomTransferSyntax_JPEG2000Multicomponent, "1.2.840.10008.1.2.4.93", false},
        {DicomTransferSyntax_JPIPReferenced, "1.2.840.10008.1.2.4.94", false},
        {DicomTransferSyntax_JPIPReferencedDeflate, "1.2.840.10008.1.2.4.95", false},
        {DicomTransferSyntax_MPEG2MainProfileAtMainLevel, "1.2.840.10008.1.2.4.100", false},
        {DicomTransferSyntax_MPEG2MainProfileAtHighLevel, "1.2.840.10008.1.2.4.101", false},
        {DicomTransferSyntax_MPEG4HighProfileLevel4_1, "1.2.840.10008.1.2.4.102", false},
        {DicomTransferSyntax_MPEG4BDcompatibleHighProfileLevel4_1, "1.2.840.10008.1.2.4.103",
         false},
        {DicomTransferSyntax_MPEG4HighProfileLevel4_2_For2DVideo, "1.2.840.10008.1.2.4.104", false},
        {DicomTransferSyntax_MPEG4HighProfileLevel4_2_For3DVideo, "1.2.840.10008.1.2.4.105", false},
        {DicomTransferSyntax_MPEG4StereoHighProfileLevel4_2, "1.2.840.10008.1.2.4.106", false},
        {DicomTransferSyntax_HEVCMainProfileLevel5_1, "1.2.840.10008.1.2.4.107", false},
        {DicomTransferSyntax_HEVCMain10ProfileLevel5_1, "1.2.840.10008.1.2.4.108", false},
        {DicomTransferSyntax_RLELossless, "1.2.840.10008.1.2.5", false},
        {DicomTransferSyntax_RFC2557MimeEncapsulation, "1.2.840.10008.1.2.6.1", true},
        {DicomTransferSyntax_XML, "1.2.840.10008.1.2.6.2", true},
    };

    const TransferSyntaxEntry& GetTransferSyntaxEntry(DicomTransferSyntax syntax)
    {
      for (const TransferSyntaxEntry& entry : TRANSFER_SYNTAXES)
      {
        if (entry.syntax == syntax)
        {
          return entry;
        }
      }
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    // Constant-initialised, hence ready before any static constructor of another unit runs.
    std::mutex defaultEncodingMutex_;
    Encoding defaultEncoding_ = Encoding_Latin1;

    void CheckResourceType(ResourceType type)
    {
      if (type < ResourceType_Patient || type > ResourceType_Instance)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
    }
  } // namespace

  const char* EnumerationToString(ErrorCode code)
  {
    const ErrorCodeEntry* entry = FindErrorCode(code);
    if (entry != nullptr)
    {
      return entry->text;
    }
    else if (code >= ErrorCode_START_PLUGINS)
    {
      return "Error encountered within some plugin";
    }
    else
    {
      return "Unknown error code";
    }
  }

  HttpStatus ConvertErrorCodeToHttpStatus(ErrorCode code)
  {
    const ErrorCodeEntry* entry = FindErrorCode(code);
    return entry != nullptr ? entry->status : HttpStatus_500_InternalServerError;
  }

  const char* EnumerationToString(HttpMethod method)
  {
    const char* text = FindText(HTTP_METHODS, method);
    return text != nullptr ? text : "?";
  }

  const char* EnumerationToString(HttpStatus status)
  {
    return GetTextOrThrow(HTTP_STATUSES, status);
  }

  const char* EnumerationToString(ResourceType type)
  {
    return GetTextOrThrow(RESOURCE_TYPES, type);
  }

  const char* EnumerationToString(ImageFormat format)
  {
    return GetTextOrThrow(IMAGE_FORMATS, format);
  }

  const char* EnumerationToString(PhotometricInterpretation photometric)
  {
    if (photometric == PhotometricInterpretation_Unknown)
    {
      return "Unknown";
    }
    return GetTextOrThrow(PHOTOMETRIC_INTERPRETATIONS, photometric);
  }

  const char* EnumerationToString(RequestOrigin origin)
  {
    return GetTextOrThrow(REQUEST_ORIGINS, origin);
  }

  const char* EnumerationToString(PixelFormat format)
  {
    return GetPixelFormatEntry(format).text;
  }

  const char* EnumerationToString(ModalityManufacturer manufacturer)
  {
    return GetTextOrThrow(MODALITY_MANUFACTURERS, manufacturer);
  }

  const char* EnumerationToString(DicomRequestType type)
  {
    return GetTextOrThrow(DICOM_REQUEST_TYPES, type);
  }

  const char* EnumerationToString(DicomVersion version)
  {
    return GetTextOrThrow(DICOM_VERSIONS, version);
  }

  const char* EnumerationToString(JobState state)
  {
    return GetTextOrThrow(JOB_STATES, state);
  }

  const char* EnumerationToString(Endianness endianness)
  {
    return GetTextOrThrow(ENDIANNESSES, endianness);
  }

  const char* EnumerationToString(DicomToJsonFormat format)
  {
    return GetTextOrThrow(DICOM_TO_JSON_FORMATS, format);
  }

  const char* EnumerationToString(StorageCommitmentFailureReason reason)
  {
    const char* text = FindText(STORAGE_COMMITMENT_FAILURE_REASONS, reason);
    return text != nullptr ? text : "Unknown failure reason";
  }

  const char* EnumerationToString(MimeType mime)
  {
    return GetTextOrThrow(MIME_TYPES, mime);
  }

  const char* EnumerationToString(Encoding encoding)
  {
    return GetEncodingEntry(encoding).text;
  }

  const char* EnumerationToString(ValueRepresentation vr)
  {
    if (vr == ValueRepresentation_NotSupported)
    {
      return VALUE_REPRESENTATION_NOT_SUPPORTED;
    }

    const ValueRepresentationEntry* entry = FindValueRepresentation(vr);
    if (entry == nullptr)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return entry->text;
  }

  Encoding StringToEncoding(const std::string& encoding)
  {
    const std::string name = ToUpperAscii(encoding);
    for (const EncodingEntry& entry : ENCODINGS)
    {
      if (name == entry.name)
      {
        return entry.encoding;
      }
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange);
  }

  ResourceType StringToResourceType(const std::string& type)
  {
    ResourceType result;
    if (FindValue(result, RESOURCE_TYPE_NAMES, ToUpperAscii(type)))
    {
      return result;
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange, "Invalid resource type '" + type + "'",
                           true);
  }

  ImageFormat StringToImageFormat(const std::string& format)
  {
    if (ToUpperAscii(format) == "PNG")
    {
      return ImageFormat_Png;
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange);
  }

  PhotometricInterpretation StringToPhotometricInterpretation(const std::string& photometric)
  {
    // "Unknown" is deliberately absent from the table: it is no DICOM term.
    return GetValueOrThrow(PHOTOMETRIC_INTERPRETATIONS, photometric);
  }

  JobState StringToJobState(const std::string& state)
  {
    return GetValueOrThrow(JOB_STATES, state);
  }

  RequestOrigin StringToRequestOrigin(const std::string& origin)
  {
    return GetValueOrThrow(REQUEST_ORIGINS, origin);
  }

  ModalityManufacturer StringToModalityManufacturer(const std::string& manufacturer)
  {
    ModalityManufacturer result;
    if (FindValue(result, MODALITY_MANUFACTURERS, manufacturer))
    {
      return result;
    }

    if (FindValue(result, OBSOLETE_MODALITY_MANUFACTURERS, manufacturer))
    {
      CoreLog::Write(CoreLog::Level_Warning, __FILE__, __LINE__,
                     "The \"" + manufacturer + "\" manufacturer is now obsolete. " +
                         "To guarantee compatibility with future Velkora " +
                         "releases, you should replace it by \"" + EnumerationToString(result) +
                         "\" in your configuration file.");
      return result;
    }

    throw VelkoraException(ErrorCode_ParameterOutOfRange,
                           "Unknown modality manufacturer: \"" + manufacturer + "\"", true);
  }

  DicomToJsonFormat StringToDicomToJsonFormat(const std::string& format)
  {
    return GetValueOrThrow(DICOM_TO_JSON_FORMATS, format);
  }

  DicomVersion StringToDicomVersion(const std::string& version)
  {
    DicomVersion result;
    if (FindValue(result, DICOM_VERSIONS, version))
    {
      return result;
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange,
                           "Unknown specific version of the DICOM standard: " + version, true);
  }

  ValueRepresentation StringToValueRepresentation(const std::string& vr, bool throwIfUnsupported)
  {
    for (const ValueRepresentationEntry& entry : VALUE_REPRESENTATIONS)
    {
      if (vr == entry.text)
      {
        return entry.vr;
      }
    }

    const std::string message = "Unsupported value representation encountered: " + vr;
    if (throwIfUnsupported)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange, message, true);
    }

    CoreLog::Write(CoreLog::Level_Info, __FILE__, __LINE__, message);
    return ValueRepresentation_NotSupported;
  }

  bool LookupMimeType(MimeType& target, const std::string& mime)
  {
    MimeType found;
    if (FindValue(found, MIME_TYPE_ALIASES, mime) ||
        (FindValue(found, MIME_TYPES, mime) && found != MimeType_PrometheusText))
    {
      target = found;
      return true;
    }
    return false;
  }

  MimeType StringToMimeType(const std::string& mime)
  {
    MimeType result;
    if (LookupMimeType(result, mime))
    {
      return result;
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange);
  }

  unsigned int GetBytesPerPixel(PixelFormat format)
  {
    return GetPixelFormatEntry(format).bytesPerPixel;
  }

  ResourceType GetChildResourceType(ResourceType type)
  {
    switch (type)
    {
    case ResourceType_Patient:
      return ResourceType_Study;
    case ResourceType_Study:
      return ResourceType_Series;
    case ResourceType_Series:
      return ResourceType_Instance;
    default:
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  ResourceType GetParentResourceType(ResourceType type)
  {
    switch (type)
    {
    case ResourceType_Study:
      return ResourceType_Patient;
    case ResourceType_Series:
      return ResourceType_Study;
    case ResourceType_Instance:
      return ResourceType_Series;
    default:
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  bool IsResourceLevelAboveOrEqual(ResourceType level, ResourceType reference)
  {
    CheckResourceType(level);
    CheckResourceType(reference);

    // The numbering grows downwards, from patient (1) to instance (4).
    return level <= reference;
  }

  DicomModule GetModule(ResourceType type)
  {
    switch (type)
    {
    case ResourceType_Patient:
      return DicomModule_Patient;
    case ResourceType_Study:
      return DicomModule_Study;
    case ResourceType_Series:
      return DicomModule_Series;
    default:
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  const char* ResourceTypeToDicomQueryRetrieveLevel(ResourceType type)
  {
    return GetTextOrThrow(QUERY_RETRIEVE_LEVELS, type);
  }

  const char* GetResourceTypeText(ResourceType type, bool isPlural, bool isUpperCase)
  {
    for (const ResourceTypeTexts& entry : RESOURCE_TYPE_TEXTS)
    {
      if (entry.type == type)
      {
        if (isUpperCase)
        {
          return isPlural ? entry.capitalPlural : entry.capitalSingular;
        }
        else
        {
          return isPlural ? entry.plural : entry.singular;
        }
      }
    }
    throw VelkoraException(ErrorCode_ParameterOutOfRange);
  }

  const char* GetTransferSyntaxUid(DicomTransferSyntax syntax)
  {
    return GetTransferSyntaxEntry(syntax).uid;
  }

  bool IsRetiredTransferSyntax(DicomTransferSyntax syntax)
  {
    return GetTransferSyntaxEntry(syntax).isRetired;
  }

  void GetAllDicomTransferSyntaxes(std::set<DicomTransferSyntax>& target)
  {
    target.clear();
    for (const TransferSyntaxEntry& entry : TRANSFER_SYNTAXES)
    {
      target.insert(entry.syntax);
    }
  }

  bool LookupTransferSyntax(DicomTransferSyntax& target, const std::string& uid)
  {
    for (const TransferSyntaxEntry& entry : TRANSFER_SYNTAXES)
    {
      if (uid == entry.uid)
      {
        target = entry.syntax;
        return true;
      }
    }
    return false;
  }

  bool IsBinaryValueRepresentation(ValueRepresentation vr)
  {
    const ValueRepresentationEntry* entry = FindValueRepresentation(vr);
    if (entry == nullptr)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return entry->isBinary;
  }

  bool IsUserContentType(FileContentType type)
  {
    return type >= FileContentType_StartUser && type <= FileContentType_EndUser;
  }

  const char* GetDicomSpecificCharacterSet(Encoding encoding)
  {
    const char* characterSet = GetEncodingEntry(encoding).specificCharacterSet;
    if (characterSet == nullptr)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return characterSet;
  }

  bool GetDicomEncoding(Encoding& target, const char* specificCharacterSet)
  {
    if (specificCharacterSet == nullptr)
    {
      return false;
    }

    std::string normalized = ToUpperAscii(StripAsciiBlanks(specificCharacterSet));
    ReplaceAll(normalized, "ISO_IR_", "ISO_IR ");
    ReplaceAll(normalized, "ISO_2022_IR_", "ISO 2022 IR ");

    return FindValue(target, SPECIFIC_CHARACTER_SETS, normalized);
  }

  Encoding GetDefaultDicomEncoding()
  {
    std::lock_guard<std::mutex> lock(defaultEncodingMutex_);
    return defaultEncoding_;
  }

  void SetDefaultDicomEncoding(Encoding encoding)
  {
    // Resolved before storing, so that an invalid value never becomes the process default.
    const char* text = EnumerationToString(encoding);

    {
      std::lock_guard<std::mutex> lock(defaultEncodingMutex_);
      defaultEncoding_ = encoding;
    }

    CoreLog::Write(CoreLog::Level_Info, __FILE__, __LINE__,
                   std::string("Default encoding for DICOM was changed to: ") + text);
  }
} // namespace Velkora
