// Tests of VelkoraException: status, details, copy semantics and its own log entry.
#include "Core/VelkoraException.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Velkora;

namespace
{
  // Captures what the exceptions write to the log.
  using VelkoraExceptionTest = TestSupport::LogCaptureTest;
} // namespace

TEST_F(VelkoraExceptionTest, ConstructorsWithoutDetails)
{
  struct Case
  {
    VelkoraException exception;
    ErrorCode code;
    HttpStatus status;
  };

  const Case cases[] = {
      {VelkoraException(ErrorCode_BadRequest), ErrorCode_BadRequest, HttpStatus_400_BadRequest},
      {VelkoraException(ErrorCode_UnknownResource), ErrorCode_UnknownResource,
       HttpStatus_404_NotFound},
      {VelkoraException(ErrorCode_InternalError), ErrorCode_InternalError,
       HttpStatus_500_InternalServerError},
      {VelkoraException(static_cast<ErrorCode>(1234567)), static_cast<ErrorCode>(1234567),
       HttpStatus_500_InternalServerError},
      {VelkoraException(ErrorCode_BadRequest, HttpStatus_409_Conflict), ErrorCode_BadRequest,
       HttpStatus_409_Conflict},
      {VelkoraException(ErrorCode_Success, HttpStatus_200_Ok), ErrorCode_Success,
       HttpStatus_200_Ok},
  };

  for (const Case& c : cases)
  {
    EXPECT_EQ(c.code, c.exception.GetErrorCode());
    EXPECT_EQ(c.status, c.exception.GetHttpStatus());
    EXPECT_FALSE(c.exception.HasDetails());
    EXPECT_STREQ("", c.exception.GetDetails());
    EXPECT_FALSE(c.exception.HasBeenLogged());
  }

  EXPECT_EQ("", GetAllLogs());
}

TEST_F(VelkoraExceptionTest, DetailsWithoutTheFlagAreNotLogged)
{
  std::string details = "the file has no header";
  const VelkoraException e(ErrorCode_BadFileFormat, details, false);
  details = "changed afterwards";

  EXPECT_EQ(ErrorCode_BadFileFormat, e.GetErrorCode());
  EXPECT_EQ(HttpStatus_400_BadRequest, e.GetHttpStatus());
  EXPECT_TRUE(e.HasDetails());
  EXPECT_STREQ("the file has no header", e.GetDetails());
  EXPECT_FALSE(e.HasBeenLogged());
  EXPECT_EQ("", GetAllLogs());
}

TEST_F(VelkoraExceptionTest, DetailsWithTheFlagWriteOneErrorEntry)
{
  const VelkoraException e(ErrorCode_InternalError, "X", true);

  EXPECT_TRUE(e.HasBeenLogged());
  EXPECT_EQ("", warning_.str());
  EXPECT_EQ("", info_.str());

  // One line, whatever the prefix of the stand-alone output, that ends with the entry itself.
  const std::string line = error_.str();
  const std::string entry = "Internal error: X\n";
  ASSERT_GE(line.size(), entry.size());
  EXPECT_EQ(entry, line.substr(line.size() - entry.size()));
  EXPECT_EQ(line.size() - 1, line.find('\n'));
}

TEST_F(VelkoraExceptionTest, ErrorEntriesAreWrittenEvenWithInfoOff)
{
  Logging::EnableInfoLevel(false);
  const VelkoraException e(ErrorCode_NotAcceptable, HttpStatus_415_UnsupportedMediaType,
                           "text/html only", true);

  EXPECT_EQ(HttpStatus_415_UnsupportedMediaType, e.GetHttpStatus());
  EXPECT_STREQ("text/html only", e.GetDetails());
  EXPECT_TRUE(e.HasBeenLogged());
  EXPECT_NE(std::string::npos,
            error_.str().find("Cannot send a response which is acceptable according to the "
                              "Accept HTTP header: text/html only\n"));
}

TEST_F(VelkoraExceptionTest, EmptyDetailsAreDetails)
{
  const VelkoraException e(ErrorCode_BadRequest, "", false);
  EXPECT_TRUE(e.HasDetails());
  EXPECT_STREQ("", e.GetDetails());
}

TEST_F(VelkoraExceptionTest, ACopyIsNotLoggedAndOwnsItsDetails)
{
  const VelkoraException original(ErrorCode_InexistentFile, "/tmp/missing", true);
  error_.str("");

  const VelkoraException copy(original);

  EXPECT_EQ(ErrorCode_InexistentFile, copy.GetErrorCode());
  EXPECT_EQ(HttpStatus_404_NotFound, copy.GetHttpStatus());
  EXPECT_FALSE(copy.HasBeenLogged());
  EXPECT_TRUE(original.HasBeenLogged());
  EXPECT_STREQ("/tmp/missing", copy.GetDetails());
  EXPECT_NE(original.GetDetails(), copy.GetDetails());
  EXPECT_EQ("", GetAllLogs());

  const VelkoraException withoutDetails(ErrorCode_Timeout, HttpStatus_503_ServiceUnavailable);
  const VelkoraException copyWithoutDetails(withoutDetails);
  EXPECT_FALSE(copyWithoutDetails.HasDetails());
  EXPECT_EQ(HttpStatus_503_ServiceUnavailable, copyWithoutDetails.GetHttpStatus());
}

TEST_F(VelkoraExceptionTest, ACaughtCopyOutlivesTheThrownOne)
{
  VelkoraException* kept = nullptr;
  try
  {
    throw VelkoraException(ErrorCode_BadJson, std::string(1 << 20, 'j'), false);
  }
  catch (const VelkoraException& e)
  {
    kept = new VelkoraException(e);
  }

  ASSERT_NE(nullptr, kept);
  EXPECT_EQ(ErrorCode_BadJson, kept->GetErrorCode());
  EXPECT_EQ(std::string(1 << 20, 'j'), kept->GetDetails());
  delete kept;
}

TEST_F(VelkoraExceptionTest, WhatIsTheTextOfTheCodeOnly)
{
  struct Case
  {
    int32_t code;
    const char* what;
  };

  const Case cases[] = {
      {8, "Bad request"},
      {10, "Error while calling a system command"},
      {15, "Bad file format"},
      {17, "Unknown resource"},
      {46, "Unknown error code"},
      {-2, "Unknown error code"},
      {1000000, "Error encountered within some plugin"},
  };

  for (const Case& c : cases)
  {
    const VelkoraException e(static_cast<ErrorCode>(c.code), "some details", false);
    EXPECT_STREQ(c.what, e.What());
  }
}

TEST_F(VelkoraExceptionTest, NonAsciiDetailsAreKeptAsBytes)
{
  const std::string details = "Patient \xC3\x9C\x62\x65r \xFF";
  const VelkoraException e(ErrorCode_BadParameterType, details, true);
  EXPECT_EQ(details, e.GetDetails());
  EXPECT_NE(std::string::npos, error_.str().find("Bad type for a parameter: " + details + "\n"));
}
