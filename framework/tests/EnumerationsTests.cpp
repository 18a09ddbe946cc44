// Tests of the framework's enumerations: texts, parsing, and the helpers built on them.
#include "Enumerations.h"

#include "Logging.h"
#include "VelkoraException.h"
#include "support/FrameworkTestSupport.h"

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
    // The single null byte is built with a count, since a plain "\0" literal would convert to an
    // empty string. The run of 'A' is 1 << 20 = 1048576 bytes long. "Patient\n" would name a
    // resource type if a parser trimmed its input, so a parser that starts trimming fails here.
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
    // The base fixture is set up first and the INFO level is turned on after it; without that
    // level, the tests that read info_ would have no text to look at.
    void SetUp() override
    {
      LogCaptureTest::SetUp();
      Logging::EnableInfoLevel(true);
    }
  };

  // IsSubstring takes the needle before the haystack, the reverse of this helper's parameters.
  // Going through a predicate format makes a failure print both strings instead of a bare "false".
  void ExpectContains(const std::string& haystack, const std::string& needle)
  {
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, needle, haystack);
  }
} // namespace

// ---------------------------------------------------------------------------------------------
// Error codes

TEST(ErrorCodeTest, NeighbouringCodesHaveTheirOwnTextAndStatus)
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
      {3, "Parameter out of range", HttpStatus_400_BadRequest},
      {7, "Accessing an inexistent item", HttpStatus_404_NotFound},
      {8, "Bad request", HttpStatus_400_BadRequest},
      {9, "Error in the network protocol", HttpStatus_500_InternalServerError},
      {10, "Error while calling a system command", HttpStatus_500_InternalServerError},
      {15, "Bad file format", HttpStatus_400_BadRequest},
      {16, "Timeout", HttpStatus_500_InternalServerError},
      {17, "Unknown resource", HttpStatus_404_NotFound},
      {29, "Bad credentials were provided to an HTTP request", HttpStatus_401_Unauthorized},
      {34, "Cannot send a response which is acceptable according to the Accept HTTP header",
       HttpStatus_406_NotAcceptable},
      {36, "The database is currently not available (probably a transient situation)",
       HttpStatus_503_ServiceUnavailable},
      {41, "Incorrect range request", HttpStatus_416_RequestedRangeNotSatisfiable},
      {42,
       "Database could not serialize access due to concurrent update, the transaction should be "
       "retried",
       HttpStatus_503_ServiceUnavailable},
      {43,
       "A bad revision number was provided, which might indicate conflict between multiple writers",
       HttpStatus_409_Conflict},
      {45, "Access to a resource is forbidden", HttpStatus_403_Forbidden},
      {1000, "SQLite: The database is not opened", HttpStatus_500_InternalServerError},
      {1011, "SQLite: Bing a value while out of range (serious error)",
       HttpStatus_500_InternalServerError},
      {1015, "SQLite: Cannot start a transaction", HttpStatus_500_InternalServerError},
      {2000, "The directory to be created is already occupied by a regular file",
       HttpStatus_500_InternalServerError},
      {2018, "Cannot store an instance", HttpStatus_500_InternalServerError},
      {2019, "Only string values are supported when creating DICOM instances",
       HttpStatus_400_BadRequest},
      {2021, "Use \"Content\" to inject an image into a new DICOM instance",
       HttpStatus_400_BadRequest},
      {2025,
       "Trying to attach a new DICOM instance to an instance (must be a series, study or patient)",
       HttpStatus_400_BadRequest},
      {2026, "Unable to get the encoding of the parent resource",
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

TEST(ErrorCodeTest, EveryNamedCodeHasAText)
{
  std::vector<int32_t> codes;
  for (int32_t code = -1; code <= 45; code++)
  {
    codes.push_back(code);
  }
  for (int32_t code = 1000; code <= 1015; code++)
  {
    codes.push_back(code);
  }
  for (int32_t code = 2000; code <= 2044; code++)
  {
    codes.push_back(code);
  }
  codes.push_back(3000);

  std::set<std::string> texts;
  for (int32_t code : codes)
  {
    const std::string text = EnumerationToString(static_cast<ErrorCode>(code));
    EXPECT_NE("Unknown error code", text) << "code " << code;
    EXPECT_NE("Error encountered within some plugin", text) << "code " << code;
    texts.insert(text);
  }

  // A copy-and-paste slip in the table would give two codes the same text.
  EXPECT_EQ(codes.size(), texts.size());
}

TEST(ErrorCodeTest, ServerCodesAre400OnlyFrom2019To2025)
{
  for (int32_t code = 2000; code <= 2044; code++)
  {
    const HttpStatus expected = (code >= 2019 && code <= 2025) ? HttpStatus_400_BadRequest
                                                               : HttpStatus_500_InternalServerError;
    EXPECT_EQ(expected, ConvertErrorCodeToHttpStatus(static_cast<ErrorCode>(code)))
        << "code " << code;
  }
}

TEST(ErrorCodeTest, CodesOutsideTheTablesAreUnknownOrBelongToPlugins)
{
  struct Case
  {
    int32_t code;
    const char* text;
  };

  // The values sit at the edges of the blocks above: 46 follows 45, 999 precedes 1000, 1016
  // follows 1015, and 3001 follows 3000. Codes from 1000000 up to the largest 32-bit value count
  // as plugin errors, so 999999 is still unknown while 1000000 is not. Negative codes other than
  // -1 are unknown.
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
    // Unknown codes and plugin codes differ in their text but share the status 500, so converting
    // an unlisted code neither raises nor gives a status without a text.
    EXPECT_EQ(HttpStatus_500_InternalServerError, ConvertErrorCodeToHttpStatus(code))
        << "code " << c.code;
  }
}

// ---------------------------------------------------------------------------------------------
// Texts in both directions

TEST(EnumerationsTest, TextsOfTheBothWaysEnumerationsParseBack)
{
  for (int32_t v = 0; v <= 5; v++)
  {
    const JobState value = static_cast<JobState>(v);
    EXPECT_EQ(value, StringToJobState(EnumerationToString(value)));

    const RequestOrigin origin = static_cast<RequestOrigin>(v);
    EXPECT_EQ(origin, StringToRequestOrigin(EnumerationToString(origin)));
  }

  for (int32_t v = 0; v <= 12; v++)
  {
    const PhotometricInterpretation value = static_cast<PhotometricInterpretation>(v);
    EXPECT_EQ(value, StringToPhotometricInterpretation(EnumerationToString(value)));
  }

  for (int32_t v = 0; v <= 4; v++)
  {
    const ModalityManufacturer value = static_cast<ModalityManufacturer>(v);
    EXPECT_EQ(value, StringToModalityManufacturer(EnumerationToString(value)));
  }

  for (int32_t v = 0; v <= 3; v++)
  {
    const DicomVersion value = static_cast<DicomVersion>(v);
    EXPECT_EQ(value, StringToDicomVersion(EnumerationToString(value)));
  }

  for (int32_t v = 0; v <= 2; v++)
  {
    const DicomToJsonFormat value = static_cast<DicomToJsonFormat>(v);
    EXPECT_EQ(value, StringToDicomToJsonFormat(EnumerationToString(value)));
  }

  for (int32_t v = 1; v <= 4; v++)
  {
    const ResourceType value = static_cast<ResourceType>(v);
    EXPECT_EQ(value, StringToResourceType(EnumerationToString(value)));
  }

  for (int32_t v = 0; v <= 17; v++)
  {
    const Encoding value = static_cast<Encoding>(v);
    EXPECT_EQ(value, StringToEncoding(EnumerationToString(value)));
  }

  for (int32_t v = 1; v <= 31; v++)
  {
    const ValueRepresentation value = static_cast<ValueRepresentation>(v);
    EXPECT_EQ(value, StringToValueRepresentation(EnumerationToString(value), true));
  }

  EXPECT_EQ(ImageFormat_Png, StringToImageFormat(EnumerationToString(ImageFormat_Png)));
}

TEST(EnumerationsTest, TextsOfSmallEnumerations)
{
  // Unlike the tables above, these checks go through the enumerator names, which ties each name to
  // its text whatever its number is. Several of these enumerations, such as HttpMethod and
  // Endianness, are checked here in the direction of text only.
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
  // Two families of conversions exist. Those for HTTP methods and storage commitment failures
  // return a fallback text for a value they don't know, so they can be used while reporting
  // another error; those in the next test raise an exception.
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(7)));
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(-1)));
  EXPECT_STREQ("?", EnumerationToString(static_cast<HttpMethod>(4)));

  EXPECT_STREQ("Unknown failure reason",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(1)));
  EXPECT_STREQ("Unknown failure reason",
               EnumerationToString(static_cast<StorageCommitmentFailureReason>(-1)));
  EXPECT_STREQ("Success", EnumerationToString(StorageCommitmentFailureReason_Success));
  // The reasons are not numbered consecutively: 305, 531 and 272 are 0x0131, 0x0213 and 0x0110, in
  // the hexadecimal notation that DICOM uses for them. A value between two known ones therefore
  // has to give the fallback.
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
  // Most values lie directly outside a table: 29 follows the last MIME type, 28, and 18 follows
  // the last encoding, 17. 0 is tried where the numbering starts at 1, and -1 where a check of the
  // upper bound alone would miss it. Adding an enumerator at the end of a table makes the matching
  // case fail, and its number then has to move up.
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
    // Comparing the code, rather than expecting just some exception, also fails when a conversion
    // returns normally or raises a different error. The index is printed because the lambdas carry
    // no name.
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode(actions[i])) << "case " << i;
  }
}

TEST(EnumerationsTest, UnknownTextsAreRejectedWithParameterOutOfRange)
{
  // The parsers return different enumerations, so each one is wrapped in a lambda that drops the
  // result; this lets one loop run them all.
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
    // Each of the 11 parsers gets each of the 7 texts, which makes 77 checks. None of them may
    // accept the empty text as a default value.
    for (const std::string& text : GetHostileTexts())
    {
      // The failure message gives the size instead of the text, because one text is a megabyte
      // long and others hold unprintable bytes.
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
    // ErrorCode_Success marks the texts that must be accepted. Their lambdas also compare the
    // parsed value, as the absence of an exception would not show that the right enumerator came
    // back.
    ErrorCode expected;
  };

  // Encodings and image formats ignore case; the other parsers in this list match exactly, so "ge"
  // is refused where "GE" is accepted. Ignoring case does not extend to blanks: "Latin1 " with a
  // trailing blank is refused. A caller with text typed by a user has to trim it first.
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

  // Each type is accepted in the singular and the plural, and an instance may also be called an
  // image, as DICOM does at its query level. "series" is its own plural, so cutting a final 's' to
  // reach the singular would break it.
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

  // The messages follow no common pattern: the resource type is put in single quotes, the
  // manufacturer in double quotes, and the other two texts follow a colon without quotes. The
  // comparison below is exact, so a change of wording has to be made here too.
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
      // Reached only if the action raises nothing. ADD_FAILURE records the failure and carries on,
      // so the remaining cases still run.
      ADD_FAILURE() << "no exception for " << c.details;
    }
    catch (VelkoraException& e)
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange, e.GetErrorCode());
      EXPECT_STREQ(c.details, e.GetDetails());
      // The flag tells a later handler that the error is already in the log, so that it need not
      // write it a second time.
      EXPECT_TRUE(e.HasBeenLogged());
      // The line joins the general text of error code 3 with the details. The error log is not
      // emptied between cases, but the details differ from case to case, so an earlier line can't
      // satisfy a later check.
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

  // These names no longer have an enumerator of their own, but old configuration files must go on
  // loading. Two of them map to the variant without wildcards in dates and the other four to the
  // plain generic one, so the warning has to name the right replacement for each.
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
    // Empties the captured text, so that the warning found below was written by this very call.
    warning_.str("");
    EXPECT_EQ(c.expected, StringToModalityManufacturer(c.name));
    ExpectContains(warning_.str(), std::string("The \"") + c.name +
                                       "\" manufacturer is now obsolete. To guarantee "
                                       "compatibility with future Velkora releases, you should "
                                       "replace it by \"" +
                                       c.replacement + "\" in your configuration file.\n");
  }

  // Emptied again because the last obsolete name has left its warning here; a current name must
  // add nothing to it.
  warning_.str("");
  EXPECT_EQ(ModalityManufacturer_Vitrea, StringToModalityManufacturer("Vitrea"));
  EXPECT_EQ("", warning_.str());
}

TEST_F(EnumerationsLogTest, UnsupportedValueRepresentationWithoutTheFlagIsLoggedOnly)
{
  // With the flag false, an unknown text is an expected outcome: the caller gets NotSupported, and
  // the message goes to INFO instead of ERROR. Code that passes false must therefore test for
  // NotSupported itself.
  EXPECT_EQ(ValueRepresentation_NotSupported, StringToValueRepresentation("XY", false));
  ExpectContains(info_.str(), "Unsupported value representation encountered: XY\n");
  EXPECT_EQ("", error_.str());

  for (const std::string& text : GetHostileTexts())
  {
    EXPECT_EQ(ValueRepresentation_NotSupported, StringToValueRepresentation(text, false));
  }

  // The flag changes only what happens to unknown texts; a known one is parsed as usual.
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

  // The table has gaps, as the statuses are not consecutive: 305 is followed by 307, 417 by 422,
  // 424 by 426, and 507 by 509. The conversion can't be replaced by a range check or an index into
  // an array without handling those gaps.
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
    // The conversion raises for an unlisted status instead of falling back, so a status received
    // from outside can't be passed to it without handling the exception.
    EXPECT_THROW(EnumerationToString(static_cast<HttpStatus>(status)), VelkoraException) << status;
  }
}

TEST(HttpStatusTest, EveryStatusOfAnErrorCodeHasAText)
{
  // Walks the whole span from -1 to 3000, including the unassigned codes between the blocks. Since
  // the text conversion raises for a status without a text, an error code mapped to such a status
  // would cause a second exception while the first error is being reported.
  for (int32_t code = -1; code <= 3000; code++)
  {
    EXPECT_NO_THROW(EnumerationToString(ConvertErrorCodeToHttpStatus(static_cast<ErrorCode>(code))))
        << code;
  }
}

// ---------------------------------------------------------------------------------------------
// MIME types

TEST(MimeTypeTest, EveryTextButTheMetricsFormatIsLookedUp)
{
  for (int32_t v = 0; v <= 28; v++)
  {
    const MimeType value = static_cast<MimeType>(v);
    const std::string text = EnumerationToString(value);

    MimeType found = MimeType_Stl;
    if (value == MimeType_PrometheusText)
    {
      EXPECT_EQ("text/plain; version=0.0.4", text);
      EXPECT_FALSE(LookupMimeType(found, text));
      EXPECT_EQ(MimeType_Stl, found);
      EXPECT_THROW(StringToMimeType(text), VelkoraException);
    }
    else
    {
      EXPECT_TRUE(LookupMimeType(found, text)) << text;
      EXPECT_EQ(value, found) << text;
      EXPECT_EQ(value, StringToMimeType(text)) << text;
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

  // Two aliases are accepted on input only: "image/jpg" parses to the same value as "image/jpeg",
  // and "text/xml" to the same one as "application/xml". Writing the value gives the second form,
  // so a round trip may change the text but not the type.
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
  // The lookup doesn't cut off parameters: "text/plain" is known, but the same type followed by a
  // charset is not. A caller that holds a full Content-Type header has to separate the parameters
  // first.
  texts.push_back("text/plain; charset=utf-8");
  texts.push_back("image/png ");
  texts.push_back("Image/Png");
  // The explicit length of 10 keeps the null byte after the nine characters of "image/png". A
  // comparison as C strings would stop at that byte and wrongly find a match.
  texts.push_back(std::string("image/png\0", 10));

  for (const std::string& text : texts)
  {
    // None of the texts stands for a GIF, so this value can survive only if the lookup leaves the
    // target untouched. Callers can thus set a default before the call.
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

  // The size covers all channels of a pixel, not one channel: RGB48 has three channels of 16 bits,
  // hence 48 / 8 = 6 bytes, and RGBA64 has four, hence 8. Buffer sizes computed from this number
  // go wrong if a new format is given the size of one channel.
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

  // 0 and 12 are the values that EnumerationToString refuses for pixel formats too. An exception
  // is needed here because a returned size of 0 could pass unnoticed into a computation of buffer
  // sizes.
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

  // The ends of the hierarchy are errors, not special values: an instance has no child and a
  // patient has no parent, so a loop that climbs or descends must stop before calling. GetModule
  // also refuses an instance, although it accepts the three levels above it.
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
  // The order must match the rows and columns of the matrix below, with the highest level first.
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
      // The matrix is true on and above its diagonal. With a = 1 and b = 2, a study is above a
      // series, so the answer is true; with a = 2 and b = 1 it is false. Equal levels give true,
      // hence the diagonal.
      EXPECT_EQ(expected[a][b], IsResourceLevelAboveOrEqual(levels[a], levels[b]))
          << EnumerationToString(levels[a]) << " vs " << EnumerationToString(levels[b]);
    }
  }

  // Both arguments must be validated before they are compared. As bare numbers, a patient (1)
  // would count as above the invalid 5 and give true instead of an exception. The invalid value is
  // tried on either side, and against both ends of the hierarchy.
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
  // DICOM names the lowest query level IMAGE, so this text can't be derived by putting the name of
  // the type in capitals.
  EXPECT_STREQ("IMAGE", ResourceTypeToDicomQueryRetrieveLevel(ResourceType_Instance));
}

TEST(ResourceTypeTest, TextsInEveryForm)
{
  struct Case
  {
    ResourceType type;
    // The four texts follow the two flags of GetResourceTypeText, of which the first asks for the
    // plural and the second for the capital letter.
    const char* singular;
    const char* plural;
    const char* capitalSingular;
    const char* capitalPlural;
  };

  // The plurals have to be stored rather than built by adding an 's': "study" becomes "studies",
  // and "series" does not change.
  const Case cases[] = {
      {ResourceType_Patient, "patient", "patients", "Patient", "Patients"},
      {ResourceType_Study, "study", "studies", "Study", "Studies"},
      {ResourceType_Series, "series", "series", "Series", "Series"},
      {ResourceType_Instance, "instance", "instances", "Instance", "Instances"},
  };

  for (const Case& c : cases)
  {
    EXPECT_STREQ(c.singular, GetResourceTypeText(c.type, false, false));
    // Plural without a capital. Swapping the two flags would give "Patient" here instead of
    // "patients", which the compiler can't notice because both are of type bool.
    EXPECT_STREQ(c.plural, GetResourceTypeText(c.type, true, false));
    EXPECT_STREQ(c.capitalSingular, GetResourceTypeText(c.type, false, true));
    EXPECT_STREQ(c.capitalPlural, GetResourceTypeText(c.type, true, true));
  }
}

// ---------------------------------------------------------------------------------------------
// Transfer syntaxes

TEST(TransferSyntaxTest, AllSyntaxesHaveDistinctUidsThatLookBack)
{
  std::set<DicomTransferSyntax> syntaxes;
  syntaxes.insert(static_cast<DicomTransferSyntax>(1000)); // must be cleared away
  GetAllDicomTransferSyntaxes(syntaxes);

  ASSERT_EQ(42u, syntaxes.size());
  EXPECT_EQ(0u, syntaxes.count(static_cast<DicomTransferSyntax>(1000)));

  std::set<std::string> uids;
  for (DicomTransferSyntax syntax : syntaxes)
  {
    const std::string uid = GetTransferSyntaxUid(syntax);
    uids.insert(uid);

    DicomTransferSyntax found = DicomTransferSyntax_XML;
    EXPECT_TRUE(LookupTransferSyntax(found, uid)) << uid;
    EXPECT_EQ(syntax, found) << uid;
  }
  EXPECT_EQ(42u, uids.size());
}

TEST(TransferSyntaxTest, UidsOfWellKnownSyntaxes)
{
  EXPECT_STREQ("1.2.840.10008.1.2", GetTransferSyntaxUid(DicomTransferSyntax_LittleEndianImplicit));
  EXPECT_STREQ("1.2.840.10008.1.2.1",
               GetTransferSyntaxUid(DicomTransferSyntax_LittleEndianExplicit));
  EXPECT_STREQ("1.2.840.10008.1.2.1.99",
               GetTransferSyntaxUid(DicomTransferSyntax_DeflatedLittleEndianExplicit));
  EXPECT_STREQ("1.2.840.10008.1.2.4.50", GetTransferSyntaxUid(DicomTransferSyntax_JPEGProcess1));
  EXPECT_STREQ("1.2.840.10008.1.2.4.70",
               GetTransferSyntaxUid(DicomTransferSyntax_JPEGProcess14SV1));
  EXPECT_STREQ("1.2.840.10008.1.2.4.90",
               GetTransferSyntaxUid(DicomTransferSyntax_JPEG2000LosslessOnly));
  EXPECT_STREQ("1.2.840.10008.1.2.4.108",
               GetTransferSyntaxUid(DicomTransferSyntax_HEVCMain10ProfileLevel5_1));
  EXPECT_STREQ("1.2.840.10008.1.2.5", GetTransferSyntaxUid(DicomTransferSyntax_RLELossless));
  EXPECT_STREQ("1.2.840.10008.1.2.6.2", GetTransferSyntaxUid(DicomTransferSyntax_XML));
}

TEST(TransferSyntaxTest, RetiredSyntaxes)
{
  const std::set<int32_t> retired = {6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 40, 41};

  for (int32_t v = 0; v < 42; v++)
  {
    EXPECT_EQ(retired.count(v) == 1, IsRetiredTransferSyntax(static_cast<DicomTransferSyntax>(v)))
        << v;
  }

  EXPECT_THROW(IsRetiredTransferSyntax(static_cast<DicomTransferSyntax>(42)), VelkoraException);
  EXPECT_THROW(GetTransferSyntaxUid(static_cast<DicomTransferSyntax>(-1)), VelkoraException);
}

TEST(TransferSyntaxTest, LookupIsExact)
{
  std::vector<std::string> uids = GetHostileTexts();
  uids.push_back("1.2.840.10008.1.2 ");
  uids.push_back(" 1.2.840.10008.1.2");
  uids.push_back("1.2.840.10008.1.2.");
  // This is the beginning of several known UIDs, such as the one ending in .4.50, and it also
  // continues a known one. It fails a lookup that compares only the start of either text.
  uids.push_back("1.2.840.10008.1.2.4.5");
  // The UID has 17 characters and the length of 18 keeps the null byte behind it. DICOM pads UIDs
  // of odd length in this way, so a value taken raw from a file must lose its padding before the
  // lookup.
  uids.push_back(std::string("1.2.840.10008.1.2\0", 18));

  for (const std::string& uid : uids)
  {
    // None of the texts is the UID of this syntax, so it shows whether a failed lookup touched the
    // target.
    DicomTransferSyntax found = DicomTransferSyntax_RLELossless;
    EXPECT_FALSE(LookupTransferSyntax(found, uid)) << uid;
    EXPECT_EQ(DicomTransferSyntax_RLELossless, found);
  }
}

// ---------------------------------------------------------------------------------------------
// Value representations and content types

TEST(ValueRepresentationTest, BinaryValueRepresentations)
{
  const std::set<std::string> binary = {"AT", "FL", "FD", "OB", "OD", "OF", "OL",
                                        "OW", "SL", "SQ", "SS", "UL", "UN", "US"};

  for (int32_t v = 1; v <= 31; v++)
  {
    const ValueRepresentation vr = static_cast<ValueRepresentation>(v);
    const std::string text = EnumerationToString(vr);
    EXPECT_EQ(2u, text.size());
    EXPECT_EQ(binary.count(text) == 1, IsBinaryValueRepresentation(vr)) << text;
  }

  for (int32_t v : {0, 32, 33, -1})
  {
    EXPECT_EQ(
        ErrorCode_ParameterOutOfRange,
        GetRaisedCode([v] { IsBinaryValueRepresentation(static_cast<ValueRepresentation>(v)); }))
        << v;
  }
}

TEST(FileContentTypeTest, UserRangeIsInclusive)
{
  // The user range goes from 1024 to 65535, both included: 1023 and 65536 are the nearest values
  // outside it. Values beyond the range, even a negative one, give false and no exception.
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

TEST(EncodingTest, SpecificCharacterSetsReadBack)
{
  for (int32_t v = 0; v <= 17; v++)
  {
    const Encoding encoding = static_cast<Encoding>(v);
    if (encoding == Encoding_Windows1251)
    {
      EXPECT_EQ(ErrorCode_ParameterOutOfRange,
                GetRaisedCode([=] { GetDicomSpecificCharacterSet(encoding); }));
    }
    else
    {
      Encoding found = Encoding_Windows1251;
      EXPECT_TRUE(GetDicomEncoding(found, GetDicomSpecificCharacterSet(encoding)))
          << EnumerationToString(encoding);
      EXPECT_EQ(encoding, found);
    }
  }

  EXPECT_STREQ("ISO_IR 192", GetDicomSpecificCharacterSet(Encoding_Utf8));
  EXPECT_STREQ("GB18030", GetDicomSpecificCharacterSet(Encoding_Chinese));
  EXPECT_STREQ("ISO 2022 IR 149", GetDicomSpecificCharacterSet(Encoding_Korean));
  EXPECT_THROW(GetDicomSpecificCharacterSet(static_cast<Encoding>(18)), VelkoraException);
}

TEST(EncodingTest, SpecificCharacterSetsAreNormalisedBeforeMatching)
{
  struct Case
  {
    const char* text;
    bool found;
    // Read only when `found` is true; the rows that must fail hold Encoding_Ascii just to fill the
    // field.
    Encoding expected;
  };

  // Case is ignored, blanks and tabs around the text are dropped, and underscores and blanks are
  // interchangeable: "  iso_ir_100 \t" is read like "ISO_IR 100". The match is then on the entire
  // text, so "ISO_IR 1000" is refused although it begins with a known name. Some sets have both an
  // ISO_IR and an ISO 2022 form, such as 6, 13 and 100, while others have a single one.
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
    // No row expects Hebrew, so a failed match must leave precisely this value in place and a
    // successful one must replace it.
    EXPECT_EQ(c.found ? c.expected : Encoding_Hebrew, found) << "\"" << c.text << "\"";
  }

  Encoding found = Encoding_Hebrew;
  EXPECT_FALSE(GetDicomEncoding(found, nullptr));
  // A megabyte of blanks is trimmed down to nothing and must then be refused like the empty text.
  EXPECT_FALSE(GetDicomEncoding(found, std::string(1 << 20, ' ').c_str()));
  EXPECT_EQ(Encoding_Hebrew, found);
}

TEST_F(EnumerationsLogTest, DefaultDicomEncoding)
{
  // Nothing else in this test program changes the default.
  EXPECT_EQ(Encoding_Latin1, GetDefaultDicomEncoding());

  // The default is shared by the whole process, not held by the fixture, so this change would
  // outlast the test if it were not undone at the end.
  SetDefaultDicomEncoding(Encoding_Utf8);
  EXPECT_EQ(Encoding_Utf8, GetDefaultDicomEncoding());
  ExpectContains(info_.str(), "Default encoding for DICOM was changed to: Utf8\n");

  // The refused value must not be stored: the check that follows expects the encoding set before,
  // not 18 and not the initial one.
  EXPECT_THROW(SetDefaultDicomEncoding(static_cast<Encoding>(18)), VelkoraException);
  EXPECT_EQ(Encoding_Utf8, GetDefaultDicomEncoding());

  // Restores the initial default for tests that run later in the same process. The checks above
  // are EXPECT and not ASSERT, so a failed one does not leave the test before this line.
  SetDefaultDicomEncoding(Encoding_Latin1);
  EXPECT_EQ(Encoding_Latin1, GetDefaultDicomEncoding());
}
