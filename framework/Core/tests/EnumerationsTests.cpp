// Tests of the framework's enumerations: texts, parsing, and the helpers built on them.
#include "Core/Enumerations.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{

  // Inputs that no conversion of text may accept, nor crash on.
  std::vector<std::string> GetHostileTexts()
  {
    return {
        "",
        " ",
        std::string(1, '\0'),
        std::string(1 << 20, 'A'),
        "\xC3\x9C\x6E\x6B\x6E\x6F\x77\x6E", // "Ünknown" in UTF-8
        "\xFF\xFE\x80",
        "Patient\n",
    };
  }

  // Captures the log lines of the tests that check them; INFO is on while a test runs.
  class EnumerationsLogTest : public TestSupport::LogCaptureTest
  {
  protected:
    void SetUp() override
    {
      LogCaptureTest::SetUp();
      Logging::EnableInfoLevel(true);
    }
  };

  void ExpectContains(const std::string& haystack, const std::string& needle)
  {
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, needle, haystack);
  }
} // namespace

// ---------------------------------------------------------------------------------------------
// Error codes

// Every code with the text and the HTTP status that peers and users read: the numbering is the
// host interface's, the texts appear in logs and REST answers.
TEST(ErrorCodeTest, EveryCodeHasItsDocumentedTextAndStatus)
{
  struct Case
  {
    int32_t code;
    const char* text;
    HttpStatus status;
  };

  const Case cases[] = {
      {-1, "Internal error", HttpStatus_500_InternalServerError},
      {0, "Success", HttpStatus_200_Ok},
      {1, "Error encountered within the plugin engine", HttpStatus_500_InternalServerError},
      {2, "Not implemented yet", HttpStatus_500_InternalServerError},
      {3, "Parameter out of range", HttpStatus_400_BadRequest},
      {4, "The server hosting Velkora is running out of memory",
       HttpStatus_500_InternalServerError},
      {5, "Bad type for a parameter", HttpStatus_400_BadRequest},
      {6, "Bad sequence of calls", HttpStatus_500_InternalServerError},
      {7, "Accessing an inexistent item", HttpStatus_404_NotFound},
      {8, "Bad request", HttpStatus_400_BadRequest},
      {9, "Error in the network protocol", HttpStatus_500_InternalServerError},
      {10, "Error while calling a system command", HttpStatus_500_InternalServerError},
      {11, "Error with the database engine", HttpStatus_500_InternalServerError},
      {12, "Badly formatted URI", HttpStatus_400_BadRequest},
      {13, "Inexistent file", HttpStatus_404_NotFound},
      {14, "Cannot write to file", HttpStatus_500_InternalServerError},
      {15, "Bad file format", HttpStatus_400_BadRequest},
      {16, "Timeout", HttpStatus_500_InternalServerError},
      {17, "Unknown resource", HttpStatus_404_NotFound},
      {18, "Incompatible version of the database", HttpStatus_500_InternalServerError},
      {19, "The file storage is full", HttpStatus_500_InternalServerError},
      {20, "Corrupted file (e.g. inconsistent MD5 hash)", HttpStatus_500_InternalServerError},
      {21, "Inexistent tag", HttpStatus_404_NotFound},
      {22, "Cannot modify a read-only data structure", HttpStatus_500_InternalServerError},
      {23, "Incompatible format of the images", HttpStatus_500_InternalServerError},
      {24, "Incompatible size of the images", HttpStatus_500_InternalServerError},
      {25, "Error while using a shared library (plugin)", HttpStatus_500_InternalServerError},
      {26, "Plugin invoking an unknown service", HttpStatus_500_InternalServerError},
      {27, "Unknown DICOM tag", HttpStatus_500_InternalServerError},
      {28, "Cannot parse a JSON document", HttpStatus_400_BadRequest},
      {29, "Bad credentials were provided to an HTTP request", HttpStatus_401_Unauthorized},
      {30, "Badly formatted font file", HttpStatus_500_InternalServerError},
      {31,
       "The plugin implementing a custom database back-end does not fulfill the proper interface",
       HttpStatus_500_InternalServerError},
      {32, "Error in the plugin implementing a custom storage area",
       HttpStatus_500_InternalServerError},
      {33, "The request is empty", HttpStatus_500_InternalServerError},
      {34, "Cannot send a response which is acceptable according to the Accept HTTP header",
       HttpStatus_406_NotAcceptable},
      {35, "Cannot handle a NULL pointer", HttpStatus_500_InternalServerError},
      {36, "The database is currently not available (probably a transient situation)",
       HttpStatus_503_ServiceUnavailable},
      {37, "This job was canceled", HttpStatus_500_InternalServerError},
      {38, "Geometry error encountered in Krale", HttpStatus_500_InternalServerError},
      {39, "Cannot initialize SSL encryption, check out your certificates",
       HttpStatus_500_InternalServerError},
      {40, "Calling a function that has been removed from the Velkora Framework",
       HttpStatus_500_InternalServerError},
      {41, "Incorrect range request", HttpStatus_416_RequestedRangeNotSatisfiable},
      {42,
       "Database could not serialize access due to concurrent update, the transaction should be "
       "retried",
       HttpStatus_503_ServiceUnavailable},
      {43,
       "A bad revision number was provided, which might indicate conflict between multiple writers",
       HttpStatus_409_Conflict},
      {44, "A main DICOM Tag has been defined multiple times for the same resource level",
       HttpStatus_500_InternalServerError},
      {45, "Access to a resource is forbidden", HttpStatus_403_Forbidden},
      {1000, "SQLite: The database is not opened", HttpStatus_500_InternalServerError},
      {1001, "SQLite: Connection is already open", HttpStatus_500_InternalServerError},
      {1002, "SQLite: Unable to open the database", HttpStatus_500_InternalServerError},
      {1003, "SQLite: This cached statement is already being referred to",
       HttpStatus_500_InternalServerError},
      {1004, "SQLite: Cannot execute a command", HttpStatus_500_InternalServerError},
      {1005, "SQLite: Rolling back a nonexistent transaction (have you called Begin()?)",
       HttpStatus_500_InternalServerError},
      {1006, "SQLite: Committing a nonexistent transaction", HttpStatus_500_InternalServerError},
      {1007, "SQLite: Unable to register a function", HttpStatus_500_InternalServerError},
      {1008, "SQLite: Unable to flush the database", HttpStatus_500_InternalServerError},
      {1009, "SQLite: Cannot run a cached statement", HttpStatus_500_InternalServerError},
      {1010, "SQLite: Cannot step over a cached statement", HttpStatus_500_InternalServerError},
      {1011, "SQLite: Bing a value while out of range (serious error)",
       HttpStatus_500_InternalServerError},
      {1012, "SQLite: Cannot prepare a cached statement", HttpStatus_500_InternalServerError},
      {1013, "SQLite: Beginning the same transaction twice", HttpStatus_500_InternalServerError},
      {1014, "SQLite: Failure when committing the transaction", HttpStatus_500_InternalServerError},
      {1015, "SQLite: Cannot start a transaction", HttpStatus_500_InternalServerError},
      {2000, "The directory to be created is already occupied by a regular file",
       HttpStatus_500_InternalServerError},
      {2001, "Unable to create a subdirectory or a file in the file storage",
       HttpStatus_500_InternalServerError},
      {2002, "The specified path does not point to a directory",
       HttpStatus_500_InternalServerError},
      {2003, "The TCP port of the HTTP server is privileged or already in use",
       HttpStatus_500_InternalServerError},
      {2004, "The TCP port of the DICOM server is privileged or already in use",
       HttpStatus_500_InternalServerError},
      {2005, "This HTTP status is not allowed in a REST API", HttpStatus_500_InternalServerError},
      {2006, "The specified path does not point to a regular file",
       HttpStatus_500_InternalServerError},
      {2007, "Unable to get the path to the executable", HttpStatus_500_InternalServerError},
      {2008, "Cannot create a directory", HttpStatus_500_InternalServerError},
      {2009, "An application entity title (AET) cannot be empty or be longer than 16 characters",
       HttpStatus_500_InternalServerError},
      {2010, "No request handler factory for DICOM C-FIND SCP", HttpStatus_500_InternalServerError},
      {2011, "No request handler factory for DICOM C-MOVE SCP", HttpStatus_500_InternalServerError},
      {2012, "No request handler factory for DICOM C-STORE SCP",
       HttpStatus_500_InternalServerError},
      {2013, "No application entity filter", HttpStatus_500_InternalServerError},
      {2014, "DicomUserConnection: Unable to find the SOP class and instance",
       HttpStatus_500_InternalServerError},
      {2015, "DicomUserConnection: No acceptable presentation context for modality",
       HttpStatus_500_InternalServerError},
      {2016, "DicomUserConnection: The C-FIND command is not supported by the remote SCP",
       HttpStatus_500_InternalServerError},
      {2017, "DicomUserConnection: The C-MOVE command is not supported by the remote SCP",
       HttpStatus_500_InternalServerError},
      {2018, "Cannot store an instance", HttpStatus_500_InternalServerError},
      {2019, "Only string values are supported when creating DICOM instances",
       HttpStatus_400_BadRequest},
      {2020, "Trying to override a value inherited from a parent module",
       HttpStatus_400_BadRequest},
      {2021, "Use \"Content\" to inject an image into a new DICOM instance",
       HttpStatus_400_BadRequest},
      {2022, "No payload is present for one instance in the series", HttpStatus_400_BadRequest},
      {2023, "The payload of the DICOM instance must be specified according to Data URI scheme",
       HttpStatus_400_BadRequest},
      {2024, "Trying to attach a new DICOM instance to an inexistent resource",
       HttpStatus_400_BadRequest},
      {2025,
       "Trying to attach a new DICOM instance to an instance (must be a series, study or patient)",
       HttpStatus_400_BadRequest},
      {2026, "Unable to get the encoding of the parent resource",
       HttpStatus_500_InternalServerError},
      {2027, "Unknown modality", HttpStatus_500_InternalServerError},
      {2028, "Bad ordering of filters in a job", HttpStatus_500_InternalServerError},
      {2029, "Cannot convert the given JSON object to a Lua table",
       HttpStatus_500_InternalServerError},
      {2030, "Cannot create the Lua context", HttpStatus_500_InternalServerError},
      {2031, "Cannot execute a Lua command", HttpStatus_500_InternalServerError},
      {2032, "Arguments cannot be pushed after the Lua function is executed",
       HttpStatus_500_InternalServerError},
      {2033, "The Lua function does not give the expected number of outputs",
       HttpStatus_500_InternalServerError},
      {2034, "The Lua function is not a predicate (only true/false outputs allowed)",
       HttpStatus_500_InternalServerError},
      {2035, "The Lua function does not return a string", HttpStatus_500_InternalServerError},
      {2036, "Another plugin has already registered a custom storage area",
       HttpStatus_500_InternalServerError},
      {2037, "Another plugin has already registered a custom database back-end",
       HttpStatus_500_InternalServerError},
      {2038, "Plugin trying to call the database during its initialization",
       HttpStatus_500_InternalServerError},
      {2039, "Velkora has been built without SSL support", HttpStatus_500_InternalServerError},
      {2040, "Unable to order the slices of the series", HttpStatus_500_InternalServerError},
      {2041, "No request handler factory for DICOM C-Find Modality SCP",
       HttpStatus_500_InternalServerError},
      {2042, "Cannot override the value of a tag that already exists",
       HttpStatus_500_InternalServerError},
      {2043, "No request handler factory for DICOM N-ACTION SCP (storage commitment)",
       HttpStatus_500_InternalServerError},
      {2044, "No request handler factory for DICOM C-GET SCP", HttpStatus_500_InternalServerError},
      {3000, "Unsupported media type", HttpStatus_415_UnsupportedMediaType},
  };

  for (const Case& c : cases)
  {
    const ErrorCode code = static_cast<ErrorCode>(c.code);
    EXPECT_STREQ(c.text, EnumerationToString(code)) << "code " << c.code;
    EXPECT_EQ(c.status, ConvertErrorCodeToHttpStatus(code)) << "code " << c.code;
  }
}

TEST(ErrorCodeTest, CodesOutsideTheTablesAreUnknownOrBelongToPlugins)
{
  struct Case
  {
    int32_t code;
    const char* text;
  };

  const Case cases[] = {
      {46, "Unknown error code"},
      {999, "Unknown error code"},
      {-2, "Unknown error code"},
      {1016, "Unknown error code"},
      {1999, "Unknown error code"},
      {2045, "Unknown error code"},
      {2999, "Unknown error code"},
      {3001, "Unknown error code"},
      {999999, "Unknown error code"},
      {std::numeric_limits<int32_t>::min(), "Unknown error code"},
      {1000000, "Error encountered within some plugin"},
      {1000001, "Error encountered within some plugin"},
      {1234567, "Error encountered within some plugin"},
      {std::numeric_limits<int32_t>::max(), "Error encountered within some plugin"},
  };

  for (const Case& c : cases)
  {
    const ErrorCode code = static_cast<ErrorCode>(c.code);
    EXPECT_STREQ(c.text, EnumerationToString(code)) << "code " << c.code;
    EXPECT_EQ(HttpStatus_500_InternalServerError, ConvertErrorCodeToHttpStatus(code))
        << "code " << c.code;
  }
}

// ---------------------------------------------------------------------------------------------
// Texts in both directions

namespace
{
  // Each value of `table` has its text, and the text parses back to it.
  template <typename Enum>
  void ExpectBothWays(Enum (*parse)(const std::string&),
                      const std::vector<std::pair<int32_t, const char*>>& table)
  {
    for (const auto& entry : table)
    {
      const Enum value = static_cast<Enum>(entry.first);
      EXPECT_STREQ(entry.second, EnumerationToString(value)) << entry.first;
      EXPECT_EQ(value, parse(entry.second)) << entry.second;
    }
  }
} // namespace

// The texts that the REST answers, the job records and the configuration carry.
TEST(EnumerationsTest, BothWaysEnumerationsHaveTheirDocumentedTexts)
{
  ExpectBothWays(&StringToJobState, {{0, "Pending"},
                                     {1, "Running"},
                                     {2, "Success"},
                                     {3, "Failure"},
                                     {4, "Paused"},
                                     {5, "Retry"}});
  ExpectBothWays(&StringToRequestOrigin, {{0, "Unknown"},
                                          {1, "DicomProtocol"},
                                          {2, "RestApi"},
                                          {3, "Plugins"},
                                          {4, "Lua"},
                                          {5, "WebDav"}});
  ExpectBothWays(&StringToPhotometricInterpretation, {{0, "ARGB"},
                                                      {1, "CMYK"},
                                                      {2, "HSV"},
                                                      {3, "MONOCHROME1"},
                                                      {4, "MONOCHROME2"},
                                                      {5, "PALETTE COLOR"},
                                                      {6, "RGB"},
                                                      {7, "YBR_FULL"},
                                                      {8, "YBR_FULL_422"},
                                                      {9, "YBR_PARTIAL_420"},
                                                      {10, "YBR_PARTIAL_422"},
                                                      {11, "YBR_ICT"},
                                                      {12, "YBR_RCT"}});
  ExpectBothWays(&StringToModalityManufacturer, {{0, "Generic"},
                                                 {1, "GenericNoWildcardInDates"},
                                                 {2, "GenericNoUniversalWildcard"},
                                                 {3, "Vitrea"},
                                                 {4, "GE"}});
  ExpectBothWays(&StringToDicomVersion, {{0, "2008"}, {1, "2017c"}, {2, "2021b"}, {3, "2023b"}});
  ExpectBothWays(&StringToDicomToJsonFormat, {{0, "Full"}, {1, "Short"}, {2, "Simplify"}});
  ExpectBothWays(&StringToResourceType,
                 {{1, "Patient"}, {2, "Study"}, {3, "Series"}, {4, "Instance"}});
  ExpectBothWays(&StringToImageFormat, {{1, "Png"}});
}

TEST(EnumerationsTest, TextsOfSmallEnumerations)
{
  EXPECT_STREQ("GET", EnumerationToString(HttpMethod_Get));
  EXPECT_STREQ("POST", EnumerationToString(HttpMethod_Post));
  EXPECT_STREQ("DELETE", EnumerationToString(HttpMethod_Delete));
  EXPECT_STREQ("PUT", EnumerationToString(HttpMethod_Put));

  EXPECT_STREQ("PALETTE COLOR", EnumerationToString(PhotometricInterpretation_Palette));
  EXPECT_STREQ("YBR_PARTIAL_420", EnumerationToString(PhotometricInterpretation_YBRPartial420));
  EXPECT_STREQ("YBR_RCT", EnumerationToString(PhotometricInterpretation_YBR_RCT));
  EXPECT_STREQ("Unknown", EnumerationToString(PhotometricInterpretation_Unknown));

  EXPECT_STREQ("N-ACTION", EnumerationToString(DicomRequestType_NAction));
  EXPECT_STREQ("N-EVENT-REPORT", EnumerationToString(DicomRequestType_NEventReport));
  EXPECT_STREQ("FindWorklist", EnumerationToString(DicomRequestType_FindWorklist));

  EXPECT_STREQ("Unknown endianness", EnumerationToString(Endianness_Unknown));
  EXPECT_STREQ("Big-endian", EnumerationToString(Endianness_Big));
  EXPECT_STREQ("Little-endian", EnumerationToString(Endianness_Little));

  EXPECT_STREQ("2017c", EnumerationToString(DicomVersion_2017c));
  EXPECT_STREQ("Simplify", EnumerationToString(DicomToJsonFormat_Simplify));
  EXPECT_STREQ("WebDav", EnumerationToString(RequestOrigin_WebDav));
  EXPECT_STREQ("GenericNoUniversalWildcard",
               EnumerationToString(ModalityManufacturer_GenericNoUniversalWildcard));
  EXPECT_STREQ("Not supported", EnumerationToString(ValueRepresentation_NotSupported));
  EXPECT_STREQ("SimplifiedChinese", EnumerationToString(Encoding_SimplifiedChinese));
}

TEST(EnumerationsTest, ConversionsThatNeverFailGiveAFallbackText)
{
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(7)));
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(-1)));
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(4)));

  EXPECT_STREQ("Unknown failure reason",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(1)));
  EXPECT_STREQ("Unknown failure reason",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(-1)));
  EXPECT_STREQ("Success", EnumerationToString(StorageCommitmentFailureReason_Success));
  EXPECT_STREQ("The Transaction UID of the Storage Commitment Request is already in use",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(305)));
  EXPECT_STREQ(
      "The SCP does not currently have enough resources to store the requested SOP Instance(s)",
      EnumerationToString(static_cast<StorageCommitmentFailureReason>(531)));
  EXPECT_STREQ("A general failure in processing the operation was encountered",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(272)));
}

TEST(EnumerationsTest, ValuesOutsideTheTablesAreRejected)
{
  const std::vector<std::function<void()>> actions = {
      [] { EnumerationToString(static_cast<HttpStatus>(418)); },
      [] { EnumerationToString(static_cast<HttpStatus>(0)); },
      [] { EnumerationToString(static_cast<ResourceType>(0)); },
      [] { EnumerationToString(static_cast<ResourceType>(5)); },
      [] { EnumerationToString(static_cast<ImageFormat>(0)); },
      [] { EnumerationToString(static_cast<PhotometricInterpretation>(14)); },
      [] { EnumerationToString(static_cast<PhotometricInterpretation>(-1)); },
      [] { EnumerationToString(static_cast<RequestOrigin>(6)); },
      [] { EnumerationToString(static_cast<PixelFormat>(0)); },
      [] { EnumerationToString(static_cast<PixelFormat>(12)); },
      [] { EnumerationToString(static_cast<ModalityManufacturer>(5)); },
      [] { EnumerationToString(static_cast<DicomRequestType>(8)); },
      [] { EnumerationToString(static_cast<DicomVersion>(4)); },
      [] { EnumerationToString(static_cast<JobState>(6)); },
      [] { EnumerationToString(static_cast<Endianness>(3)); },
      [] { EnumerationToString(static_cast<DicomToJsonFormat>(3)); },
      [] { EnumerationToString(static_cast<MimeType>(29)); },
      [] { EnumerationToString(static_cast<MimeType>(-1)); },
      [] { EnumerationToString(static_cast<Encoding>(18)); },
      [] { EnumerationToString(static_cast<ValueRepresentation>(0)); },
      [] { EnumerationToString(static_cast<ValueRepresentation>(33)); },
  };

  for (size_t i = 0; i < actions.size(); i++)
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode(actions[i])) << "case " << i;
  }
}

TEST(EnumerationsTest, UnknownTextsAreRejectedWithParameterOutOfRange)
{
  typedef std::function<void(const std::string&)> Parser;

  const std::vector<std::pair<const char*, Parser>> parsers = {
      {"Encoding", [](const std::string& s) { StringToEncoding(s); }},
      {"ResourceType", [](const std::string& s) { StringToResourceType(s); }},
      {"ImageFormat", [](const std::string& s) { StringToImageFormat(s); }},
      {"PhotometricInterpretation",
       [](const std::string& s) { StringToPhotometricInterpretation(s); }},
      {"JobState", [](const std::string& s) { StringToJobState(s); }},
      {"RequestOrigin", [](const std::string& s) { StringToRequestOrigin(s); }},
      {"MimeType", [](const std::string& s) { StringToMimeType(s); }},
      {"DicomToJsonFormat", [](const std::string& s) { StringToDicomToJsonFormat(s); }},
      {"DicomVersion", [](const std::string& s) { StringToDicomVersion(s); }},
      {"ModalityManufacturer", [](const std::string& s) { StringToModalityManufacturer(s); }},
      {"ValueRepresentation", [](const std::string& s) { StringToValueRepresentation(s, true); }},
  };

  for (const auto& parser : parsers)
  {
    for (const std::string& text : GetHostileTexts())
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { parser.second(text); }))
          << parser.first << " of a text of " << text.size() << " bytes";
    }
  }
}

TEST(EnumerationsTest, ParsingIsCaseSensitiveUnlessStatedOtherwise)
{
  struct Case
  {
    const char* name;
    std::function<void()> action;
    ErrorCode expected;
  };

  const std::vector<Case> cases = {
      {"latin1 is an Encoding", [] { EXPECT_EQ(Encoding_Latin1, StringToEncoding("latin1")); },
       ErrorCode_Success},
      {"uTf8 is an Encoding", [] { EXPECT_EQ(Encoding_Utf8, StringToEncoding("uTf8")); },
       ErrorCode_Success},
      {"windows1251", [] { EXPECT_EQ(Encoding_Windows1251, StringToEncoding("windows1251")); },
       ErrorCode_Success},
      {"pNg", [] { EXPECT_EQ(ImageFormat_Png, StringToImageFormat("pNg")); }, ErrorCode_Success},
      {"PNG", [] { EXPECT_EQ(ImageFormat_Png, StringToImageFormat("PNG")); }, ErrorCode_Success},
      {"rgb", [] { StringToPhotometricInterpretation("rgb"); }, ErrorCode_ParameterOutOfRange},
      {"monochrome2", [] { StringToPhotometricInterpretation("monochrome2"); },
       ErrorCode_ParameterOutOfRange},
      {"Unknown photometric", [] { StringToPhotometricInterpretation("Unknown"); },
       ErrorCode_ParameterOutOfRange},
      {"pending", [] { StringToJobState("pending"); }, ErrorCode_ParameterOutOfRange},
      {"restapi", [] { StringToRequestOrigin("restapi"); }, ErrorCode_ParameterOutOfRange},
      {"full", [] { StringToDicomToJsonFormat("full"); }, ErrorCode_ParameterOutOfRange},
      {"2017C", [] { StringToDicomVersion("2017C"); }, ErrorCode_ParameterOutOfRange},
      {"generic", [] { StringToModalityManufacturer("generic"); }, ErrorCode_ParameterOutOfRange},
      {"ge", [] { StringToModalityManufacturer("ge"); }, ErrorCode_ParameterOutOfRange},
      {"ob", [] { StringToValueRepresentation("ob", true); }, ErrorCode_ParameterOutOfRange},
      {"IMAGE/PNG", [] { StringToMimeType("IMAGE/PNG"); }, ErrorCode_ParameterOutOfRange},
      {"Latin1 with a blank", [] { StringToEncoding("Latin1 "); }, ErrorCode_ParameterOutOfRange},
  };

  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, GetRaisedCode(c.action)) << c.name;
  }
}

TEST(EnumerationsTest, ResourceTypesAcceptPluralsAndImagesInAnyCase)
{
  struct Case
  {
    const char* text;
    ResourceType expected;
  };

  const Case cases[] = {
      {"PATIENT", ResourceType_Patient}, {"patients", ResourceType_Patient},
      {"Study", ResourceType_Study},     {"studies", ResourceType_Study},
      {"SeRiEs", ResourceType_Series},   {"instance", ResourceType_Instance},
      {"Image", ResourceType_Instance},  {"INSTANCES", ResourceType_Instance},
      {"images", ResourceType_Instance},
  };

  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, StringToResourceType(c.text)) << c.text;
  }

  // Neither an abbreviation nor a misspelled plural.
  EXPECT_THROW(StringToResourceType("serie"), VelkoraException);
  EXPECT_THROW(StringToResourceType("studys"), VelkoraException);
}

TEST_F(EnumerationsLogTest, FailuresWithDetailsAreLogged)
{
  struct Case
  {
    std::function<void()> action;
    const char* details;
  };

  const Case cases[] = {
      {[] { StringToResourceType("Pat"); }, "Invalid resource type 'Pat'"},
      {[] { StringToDicomVersion("2019a"); },
       "Unknown specific version of the DICOM standard: 2019a"},
      {[] { StringToModalityManufacturer("Acme"); }, "Unknown modality manufacturer: \"Acme\""},
      {[] { StringToValueRepresentation("XX", true); },
       "Unsupported value representation encountered: XX"},
  };

  for (const Case& c : cases)
  {
    try
    {
      c.action();
      ADD_FAILURE() << "no exception for " << c.details;
    }
    catch (VelkoraException& e)
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange, e.GetErrorCode());
      EXPECT_STREQ(c.details, e.GetDetails());
      EXPECT_TRUE(e.HasBeenLogged());
      ExpectContains(error_.str(), std::string("Parameter out of range: ") + c.details + "\n");
    }
  }
}

TEST_F(EnumerationsLogTest, ObsoleteManufacturersAreMappedWithAWarning)
{
  struct Case
  {
    const char* name;
    ModalityManufacturer expected;
    const char* replacement;
  };

  const Case cases[] = {
      {"AgfaImpax", ModalityManufacturer_GenericNoWildcardInDates, "GenericNoWildcardInDates"},
      {"SyngoVia", ModalityManufacturer_GenericNoWildcardInDates, "GenericNoWildcardInDates"},
      {"EFilm2", ModalityManufacturer_Generic, "Generic"},
      {"MedInria", ModalityManufacturer_Generic, "Generic"},
      {"ClearCanvas", ModalityManufacturer_Generic, "Generic"},
      {"Dcm4Chee", ModalityManufacturer_Generic, "Generic"},
  };

  for (const Case& c : cases)
  {
    warning_.str("");
    EXPECT_EQ(c.expected, StringToModalityManufacturer(c.name));
    ExpectContains(warning_.str(), std::string("The \"") + c.name +
                                       "\" manufacturer is now obsolete. To guarantee "
                                       "compatibility with future Velkora releases, you should "
                                       "replace it by \"" +
                                       c.replacement + "\" in your configuration file.\n");
  }

  warning_.str("");
  EXPECT_EQ(ModalityManufacturer_Vitrea, StringToModalityManufacturer("Vitrea"));
  EXPECT_EQ("", warning_.str());
}

TEST_F(EnumerationsLogTest, UnsupportedValueRepresentationWithoutTheFlagIsLoggedOnly)
{
  EXPECT_EQ(ValueRepresentation_NotSupported, StringToValueRepresentation("XY", false));
  ExpectContains(info_.str(), "Unsupported value representation encountered: XY\n");
  EXPECT_EQ("", error_.str());

  for (const std::string& text : GetHostileTexts())
  {
    EXPECT_EQ(ValueRepresentation_NotSupported, StringToValueRepresentation(text, false));
  }

  EXPECT_EQ(ValueRepresentation_Sequence, StringToValueRepresentation("SQ", false));
}

// ---------------------------------------------------------------------------------------------
// HTTP

TEST(HttpStatusTest, EveryStatusHasItsText)
{
  struct Case
  {
    int32_t status;
    const char* text;
  };

  const Case cases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity Too Large"},
      {414, "Request-URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Requested Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {509, "Bandwidth Limit Exceeded"},
      {510, "Not Extended"},
  };

  for (const Case& c : cases)
  {
    EXPECT_STREQ(c.text, EnumerationToString(static_cast<HttpStatus>(c.status))) << c.status;
  }

  // The statuses between the listed ones have no text.
  for (int32_t status : {103, 209, 306, 308, 418, 421, 425, 508, 511, 600})
  {
    EXPECT_THROW(EnumerationToString(static_cast<HttpStatus>(status)), VelkoraException) << status;
  }
}

TEST(HttpStatusTest, EveryStatusOfAnErrorCodeHasAText)
{
  for (int32_t code = -1; code <= 3000; code++)
  {
    EXPECT_NO_THROW(EnumerationToString(ConvertErrorCodeToHttpStatus(static_cast<ErrorCode>(code))))
        << code;
  }
}

// ---------------------------------------------------------------------------------------------
// MIME types

// The texts that go out in Content-Type headers, and back from Accept headers.
TEST(MimeTypeTest, EveryValueHasItsDocumentedText)
{
  struct Case
  {
    int32_t value;
    const char* text;
  };

  const Case cases[] = {
      {0, "application/octet-stream"},
      {1, "text/css"},
      {2, "application/dicom"},
      {3, "image/gif"},
      {4, "application/gzip"},
      {5, "text/html"},
      {6, "application/javascript"},
      {7, "image/jpeg"},
      {8, "image/jp2"},
      {9, "application/json"},
      {10, "application/x-nacl"},
      {11, "application/x-pnacl"},
      {12, "image/x-portable-arbitrarymap"},
      {13, "application/pdf"},
      {14, "text/plain"},
      {15, "image/png"},
      {16, "image/svg+xml"},
      {17, "application/wasm"},
      {18, "application/xml"},
      {19, "application/x-font-woff"},
      {20, "font/woff2"},
      {21, "application/zip"},
      {22, "text/plain; version=0.0.4"},
      {23, "application/dicom+json"},
      {24, "application/dicom+xml"},
      {25, "image/x-icon"},
      {26, "model/mtl"},
      {27, "model/obj"},
      {28, "model/stl"},
  };

  for (const Case& c : cases)
  {
    const MimeType value = static_cast<MimeType>(c.value);
    EXPECT_STREQ(c.text, EnumerationToString(value)) << c.value;

    MimeType found = MimeType_Stl;
    if (value == MimeType_PrometheusText)
    {
      // The metrics exposition format is written, never parsed back.
      EXPECT_FALSE(LookupMimeType(found, c.text));
      EXPECT_EQ(MimeType_Stl, found);
      EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { StringToMimeType(c.text); }));
    }
    else
    {
      EXPECT_TRUE(LookupMimeType(found, c.text)) << c.text;
      EXPECT_EQ(value, found) << c.text;
      EXPECT_EQ(value, StringToMimeType(c.text)) << c.text;
    }
  }
}

TEST(MimeTypeTest, TextsAndAliases)
{
  struct Case
  {
    const char* text;
    MimeType expected;
  };

  const Case cases[] = {
      {"application/octet-stream", MimeType_Binary},
      {"image/jpg", MimeType_Jpeg},
      {"image/jpeg", MimeType_Jpeg},
      {"text/xml", MimeType_Xml},
      {"application/xml", MimeType_Xml},
      {"image/x-portable-arbitrarymap", MimeType_Pam},
      {"application/wasm", MimeType_WebAssembly},
      {"application/dicom+json", MimeType_DicomWebJson},
      {"font/woff2", MimeType_Woff2},
      {"model/stl", MimeType_Stl},
  };

  for (const Case& c : cases)
  {
    MimeType found;
    EXPECT_TRUE(LookupMimeType(found, c.text)) << c.text;
    EXPECT_EQ(c.expected, found) << c.text;
  }
}

TEST(MimeTypeTest, LookupLeavesTheTargetUnchangedOnFailure)
{
  std::vector<std::string> texts = GetHostileTexts();
  texts.push_back("text/plain; charset=utf-8");
  texts.push_back("image/png ");
  texts.push_back("Image/Png");
  texts.push_back(std::string("image/png\0", 10));

  for (const std::string& text : texts)
  {
    MimeType found = MimeType_Gif;
    EXPECT_FALSE(LookupMimeType(found, text));
    EXPECT_EQ(MimeType_Gif, found);
  }
}

// ---------------------------------------------------------------------------------------------
// Pixel formats

TEST(PixelFormatTest, TextsAndBytesPerPixel)
{
  struct Case
  {
    PixelFormat format;
    const char* text;
    unsigned int bytes;
  };

  const Case cases[] = {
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
      {PixelFormat_RGBA64, "RGBA64", 8},
  };

  for (const Case& c : cases)
  {
    EXPECT_STREQ(c.text, EnumerationToString(c.format));
    EXPECT_EQ(c.bytes, GetBytesPerPixel(c.format)) << c.text;
  }

  for (int32_t v : {0, 12, -1, 255})
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([v] { GetBytesPerPixel(static_cast<PixelFormat>(v)); }))
        << v;
  }
}

// ---------------------------------------------------------------------------------------------
// The DICOM hierarchy

TEST(ResourceTypeTest, ChildAndParentLevels)
{
  EXPECT_EQ(ResourceType_Study, GetChildResourceType(ResourceType_Patient));
  EXPECT_EQ(ResourceType_Series, GetChildResourceType(ResourceType_Study));
  EXPECT_EQ(ResourceType_Instance, GetChildResourceType(ResourceType_Series));
  EXPECT_EQ(ResourceType_Patient, GetParentResourceType(ResourceType_Study));
  EXPECT_EQ(ResourceType_Study, GetParentResourceType(ResourceType_Series));
  EXPECT_EQ(ResourceType_Series, GetParentResourceType(ResourceType_Instance));

  const std::vector<std::function<void()>> failures = {
      [] { GetChildResourceType(ResourceType_Instance); },
      [] { GetChildResourceType(static_cast<ResourceType>(0)); },
      [] { GetParentResourceType(ResourceType_Patient); },
      [] { GetParentResourceType(static_cast<ResourceType>(5)); },
      [] { GetModule(ResourceType_Instance); },
      [] { GetModule(static_cast<ResourceType>(0)); },
      [] { ResourceTypeToDicomQueryRetrieveLevel(static_cast<ResourceType>(0)); },
      [] { GetResourceTypeText(static_cast<ResourceType>(5), false, false); },
  };

  for (size_t i = 0; i < failures.size(); i++)
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode(failures[i])) << "case " << i;
  }
}

TEST(ResourceTypeTest, LevelComparisonFollowsTheHierarchy)
{
  const ResourceType levels[] = {ResourceType_Patient, ResourceType_Study, ResourceType_Series,
                                 ResourceType_Instance};

  // expected[a][b]: a is b or above it.
  const bool expected[4][4] = {
      {true, true, true, true},
      {false, true, true, true},
      {false, false, true, true},
      {false, false, false, true},
  };

  for (int a = 0; a < 4; a++)
  {
    for (int b = 0; b < 4; b++)
    {
      EXPECT_EQ(expected[a][b], IsResourceLevelAboveOrEqual(levels[a], levels[b]))
          << EnumerationToString(levels[a]) << " vs " << EnumerationToString(levels[b]);
    }
  }

  for (int32_t invalid : {0, 5, -1})
  {
    const ResourceType bad = static_cast<ResourceType>(invalid);
    EXPECT_THROW(IsResourceLevelAboveOrEqual(ResourceType_Patient, bad), VelkoraException);
    EXPECT_THROW(IsResourceLevelAboveOrEqual(ResourceType_Instance, bad), VelkoraException);
    EXPECT_THROW(IsResourceLevelAboveOrEqual(bad, ResourceType_Instance), VelkoraException);
  }
}

TEST(ResourceTypeTest, ModulesAndQueryRetrieveLevels)
{
  EXPECT_EQ(DicomModule_Patient, GetModule(ResourceType_Patient));
  EXPECT_EQ(DicomModule_Study, GetModule(ResourceType_Study));
  EXPECT_EQ(DicomModule_Series, GetModule(ResourceType_Series));

  EXPECT_STREQ("PATIENT", ResourceTypeToDicomQueryRetrieveLevel(ResourceType_Patient));
  EXPECT_STREQ("STUDY", ResourceTypeToDicomQueryRetrieveLevel(ResourceType_Study));
  EXPECT_STREQ("SERIES", ResourceTypeToDicomQueryRetrieveLevel(ResourceType_Series));
  EXPECT_STREQ("IMAGE", ResourceTypeToDicomQueryRetrieveLevel(ResourceType_Instance));
}

TEST(ResourceTypeTest, TextsInEveryForm)
{
  struct Case
  {
    ResourceType type;
    const char* singular;
    const char* plural;
    const char* capitalSingular;
    const char* capitalPlural;
  };

  const Case cases[] = {
      {ResourceType_Patient, "patient", "patients", "Patient", "Patients"},
      {ResourceType_Study, "study", "studies", "Study", "Studies"},
      {ResourceType_Series, "series", "series", "Series", "Series"},
      {ResourceType_Instance, "instance", "instances", "Instance", "Instances"},
  };

  for (const Case& c : cases)
  {
    EXPECT_STREQ(c.singular, GetResourceTypeText(c.type, false, false));
    EXPECT_STREQ(c.plural, GetResourceTypeText(c.type, true, false));
    EXPECT_STREQ(c.capitalSingular, GetResourceTypeText(c.type, false, true));
    EXPECT_STREQ(c.capitalPlural, GetResourceTypeText(c.type, true, true));
  }
}

// ---------------------------------------------------------------------------------------------
// Transfer syntaxes

// The UIDs that DICOM files and peers carry, and which of them DICOM has retired.
TEST(TransferSyntaxTest, EverySyntaxHasItsUid)
{
  struct Case
  {
    int32_t value;
    const char* uid;
    bool retired;
  };

  const Case cases[] = {
      {0, "1.2.840.10008.1.2", false},        {1, "1.2.840.10008.1.2.1", false},
      {2, "1.2.840.10008.1.2.1.99", false},   {3, "1.2.840.10008.1.2.2", false},
      {4, "1.2.840.10008.1.2.4.50", false},   {5, "1.2.840.10008.1.2.4.51", false},
      {6, "1.2.840.10008.1.2.4.52", true},    {7, "1.2.840.10008.1.2.4.53", true},
      {8, "1.2.840.10008.1.2.4.54", true},    {9, "1.2.840.10008.1.2.4.55", true},
      {10, "1.2.840.10008.1.2.4.56", true},   {11, "1.2.840.10008.1.2.4.57", false},
      {12, "1.2.840.10008.1.2.4.58", true},   {13, "1.2.840.10008.1.2.4.59", true},
      {14, "1.2.840.10008.1.2.4.60", true},   {15, "1.2.840.10008.1.2.4.61", true},
      {16, "1.2.840.10008.1.2.4.62", true},   {17, "1.2.840.10008.1.2.4.63", true},
      {18, "1.2.840.10008.1.2.4.64", true},   {19, "1.2.840.10008.1.2.4.65", true},
      {20, "1.2.840.10008.1.2.4.66", true},   {21, "1.2.840.10008.1.2.4.70", false},
      {22, "1.2.840.10008.1.2.4.80", false},  {23, "1.2.840.10008.1.2.4.81", false},
      {24, "1.2.840.10008.1.2.4.90", false},  {25, "1.2.840.10008.1.2.4.91", false},
      {26, "1.2.840.10008.1.2.4.92", false},  {27, "1.2.840.10008.1.2.4.93", false},
      {28, "1.2.840.10008.1.2.4.94", false},  {29, "1.2.840.10008.1.2.4.95", false},
      {30, "1.2.840.10008.1.2.4.100", false}, {31, "1.2.840.10008.1.2.4.101", false},
      {32, "1.2.840.10008.1.2.4.102", false}, {33, "1.2.840.10008.1.2.4.103", false},
      {34, "1.2.840.10008.1.2.4.104", false}, {35, "1.2.840.10008.1.2.4.105", false},
      {36, "1.2.840.10008.1.2.4.106", false}, {37, "1.2.840.10008.1.2.4.107", false},
      {38, "1.2.840.10008.1.2.4.108", false}, {39, "1.2.840.10008.1.2.5", false},
      {40, "1.2.840.10008.1.2.6.1", true},    {41, "1.2.840.10008.1.2.6.2", true},
  };

  std::set<DicomTransferSyntax> all;
  all.insert(static_cast<DicomTransferSyntax>(1000)); // must be cleared away
  GetAllDicomTransferSyntaxes(all);
  EXPECT_EQ(sizeof(cases) / sizeof(cases[0]), all.size());

  for (const Case& c : cases)
  {
    const DicomTransferSyntax syntax = static_cast<DicomTransferSyntax>(c.value);
    EXPECT_EQ(1u, all.count(syntax)) << c.value;
    EXPECT_STREQ(c.uid, GetTransferSyntaxUid(syntax)) << c.value;
    EXPECT_EQ(c.retired, IsRetiredTransferSyntax(syntax)) << c.uid;

    DicomTransferSyntax found = static_cast<DicomTransferSyntax>(1000);
    EXPECT_TRUE(LookupTransferSyntax(found, c.uid)) << c.uid;
    EXPECT_EQ(syntax, found) << c.uid;
  }
}

TEST(TransferSyntaxTest, ValuesOutsideTheTableAreRefused)
{
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { IsRetiredTransferSyntax(static_cast<DicomTransferSyntax>(42)); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { GetTransferSyntaxUid(static_cast<DicomTransferSyntax>(-1)); }));
}

TEST(TransferSyntaxTest, LookupIsExact)
{
  std::vector<std::string> uids = GetHostileTexts();
  uids.push_back("1.2.840.10008.1.2 ");
  uids.push_back(" 1.2.840.10008.1.2");
  uids.push_back("1.2.840.10008.1.2.");
  uids.push_back("1.2.840.10008.1.2.4.5");
  uids.push_back(std::string("1.2.840.10008.1.2\0", 18));

  for (const std::string& uid : uids)
  {
    DicomTransferSyntax found = DicomTransferSyntax_RLELossless;
    EXPECT_FALSE(LookupTransferSyntax(found, uid)) << uid;
    EXPECT_EQ(DicomTransferSyntax_RLELossless, found);
  }
}

// ---------------------------------------------------------------------------------------------
// Value representations and content types

// The two-letter texts of DICOM's value representations, and which of them are binary.
TEST(ValueRepresentationTest, EveryValueHasItsTextAndKind)
{
  struct Case
  {
    int32_t value;
    const char* text;
    bool binary;
  };

  const Case cases[] = {
      {1, "AE", false},  {2, "AS", false},  {3, "AT", true},   {4, "CS", false},
      {5, "DA", false},  {6, "DS", false},  {7, "DT", false},  {8, "FL", true},
      {9, "FD", true},   {10, "IS", false}, {11, "LO", false}, {12, "LT", false},
      {13, "OB", true},  {14, "OD", true},  {15, "OF", true},  {16, "OL", true},
      {17, "OW", true},  {18, "PN", false}, {19, "SH", false}, {20, "SL", true},
      {21, "SQ", true},  {22, "SS", true},  {23, "ST", false}, {24, "TM", false},
      {25, "UC", false}, {26, "UI", false}, {27, "UL", true},  {28, "UN", true},
      {29, "UR", false}, {30, "US", true},  {31, "UT", false}, {32, "Not supported", false},
  };

  for (const Case& c : cases)
  {
    const ValueRepresentation vr = static_cast<ValueRepresentation>(c.value);
    EXPECT_STREQ(c.text, EnumerationToString(vr)) << c.value;
    if (vr == ValueRepresentation_NotSupported)
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange,
                GetRaisedCode([&] { IsBinaryValueRepresentation(vr); }));
    }
    else
    {
      EXPECT_EQ(vr, StringToValueRepresentation(c.text, true)) << c.text;
      EXPECT_EQ(c.binary, IsBinaryValueRepresentation(vr)) << c.text;
    }
  }

  for (int32_t v : {0, 33, -1})
  {
    EXPECT_EQ(
        ErrorCode_ParameterOutOfRange,
        GetRaisedCode([v] { IsBinaryValueRepresentation(static_cast<ValueRepresentation>(v)); }))
        << v;
  }
}

TEST(FileContentTypeTest, UserRangeIsInclusive)
{
  const std::pair<int32_t, bool> cases[] = {
      {0, false},    {1, false},
      {3, false},    {1023, false},
      {1024, true},  {30000, true},
      {65535, true}, {65536, false},
      {-1, false},   {std::numeric_limits<int32_t>::max(), false},
  };

  for (const auto& c : cases)
  {
    EXPECT_EQ(c.second, IsUserContentType(static_cast<FileContentType>(c.first))) << c.first;
  }
}

// ---------------------------------------------------------------------------------------------
// Character sets

// The specific character sets that DICOM files carry, and the names the configuration gives.
TEST(EncodingTest, EveryEncodingHasItsTextCharacterSetAndName)
{
  struct Case
  {
    int32_t value;
    const char* text;
    const char* specificCharacterSet; // null: none exists
    const char* name;
  };

  const Case cases[] = {
      {0, "Ascii", "ISO_IR 6", "ASCII"},
      {1, "Utf8", "ISO_IR 192", "UTF8"},
      {2, "Latin1", "ISO_IR 100", "LATIN1"},
      {3, "Latin2", "ISO_IR 101", "LATIN2"},
      {4, "Latin3", "ISO_IR 109", "LATIN3"},
      {5, "Latin4", "ISO_IR 110", "LATIN4"},
      {6, "Latin5", "ISO_IR 148", "LATIN5"},
      {7, "Cyrillic", "ISO_IR 144", "CYRILLIC"},
      {8, "Windows1251", nullptr, "WINDOWS1251"},
      {9, "Arabic", "ISO_IR 127", "ARABIC"},
      {10, "Greek", "ISO_IR 126", "GREEK"},
      {11, "Hebrew", "ISO_IR 138", "HEBREW"},
      {12, "Thai", "ISO_IR 166", "THAI"},
      {13, "Japanese", "ISO_IR 13", "JAPANESE"},
      {14, "Chinese", "GB18030", "CHINESE"},
      {15, "JapaneseKanji", "ISO 2022 IR 87", "JAPANESEKANJI"},
      {16, "Korean", "ISO 2022 IR 149", "KOREAN"},
      {17, "SimplifiedChinese", "ISO 2022 IR 58", "SIMPLIFIEDCHINESE"},
  };

  for (const Case& c : cases)
  {
    const Encoding encoding = static_cast<Encoding>(c.value);
    EXPECT_STREQ(c.text, EnumerationToString(encoding)) << c.value;
    EXPECT_EQ(encoding, StringToEncoding(c.name)) << c.name;
    if (c.specificCharacterSet == nullptr)
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange,
                GetRaisedCode([=] { GetDicomSpecificCharacterSet(encoding); }));
    }
    else
    {
      EXPECT_STREQ(c.specificCharacterSet, GetDicomSpecificCharacterSet(encoding)) << c.text;
      Encoding found = Encoding_Windows1251;
      EXPECT_TRUE(GetDicomEncoding(found, c.specificCharacterSet)) << c.specificCharacterSet;
      EXPECT_EQ(encoding, found) << c.specificCharacterSet;
    }
  }

  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { GetDicomSpecificCharacterSet(static_cast<Encoding>(18)); }));
}

TEST(EncodingTest, SpecificCharacterSetsAreNormalisedBeforeMatching)
{
  struct Case
  {
    const char* text;
    bool found;
    Encoding expected;
  };

  const Case cases[] = {
      {"  iso_ir_100 \t", true, Encoding_Latin1},
      {"ISO_IR 100", true, Encoding_Latin1},
      {"ISO 2022 IR 100", true, Encoding_Latin1},
      {"iso_2022_ir_100", true, Encoding_Latin1},
      {"ISO 2022 IR 6", true, Encoding_Ascii},
      {"ISO_IR 6", true, Encoding_Ascii},
      {"ISO_IR 192", true, Encoding_Utf8},
      {"ISO_IR 13", true, Encoding_Japanese},
      {"ISO 2022 IR 13", true, Encoding_Japanese},
      {"ISO_IR 166", true, Encoding_Thai},
      {"gbk", true, Encoding_Chinese},
      {"GB18030", true, Encoding_Chinese},
      {"ISO 2022 IR 87", true, Encoding_JapaneseKanji},
      {"iso_2022_ir_149", true, Encoding_Korean},
      {"ISO 2022 IR 58", true, Encoding_SimplifiedChinese},
      {"ISO_IR 87", false, Encoding_Ascii}, // only the ISO 2022 form exists for 87
      {"ISO 2022 IR 192", false, Encoding_Ascii},
      {"ISO_IR 58", false, Encoding_Ascii},
      {"ISO_IR  100", false, Encoding_Ascii}, // inner blanks are not collapsed
      {"ISO_IR 1000", false, Encoding_Ascii},
      {"ISO_IR", false, Encoding_Ascii},
      {"Latin1", false, Encoding_Ascii},
      {"", false, Encoding_Ascii},
      {"   ", false, Encoding_Ascii},
      {"\xC3\x9C", false, Encoding_Ascii},
      {"\\ISO 2022 IR 87", false, Encoding_Ascii},
  };

  for (const Case& c : cases)
  {
    Encoding found = Encoding_Hebrew;
    EXPECT_EQ(c.found, GetDicomEncoding(found, c.text)) << "\"" << c.text << "\"";
    EXPECT_EQ(c.found ? c.expected : Encoding_Hebrew, found) << "\"" << c.text << "\"";
  }

  Encoding found = Encoding_Hebrew;
  EXPECT_FALSE(GetDicomEncoding(found, nullptr));
  EXPECT_FALSE(GetDicomEncoding(found, std::string(1 << 20, ' ').c_str()));
  EXPECT_EQ(Encoding_Hebrew, found);
}

TEST_F(EnumerationsLogTest, DefaultDicomEncoding)
{
  // Nothing else in this test program changes the default.
  EXPECT_EQ(Encoding_Latin1, GetDefaultDicomEncoding());

  SetDefaultDicomEncoding(Encoding_Utf8);
  EXPECT_EQ(Encoding_Utf8, GetDefaultDicomEncoding());
  ExpectContains(info_.str(), "Default encoding for DICOM was changed to: Utf8\n");

  EXPECT_THROW(SetDefaultDicomEncoding(static_cast<Encoding>(18)), VelkoraException);
  EXPECT_EQ(Encoding_Utf8, GetDefaultDicomEncoding());

  SetDefaultDicomEncoding(Encoding_Latin1);
  EXPECT_EQ(Encoding_Latin1, GetDefaultDicomEncoding());
}
