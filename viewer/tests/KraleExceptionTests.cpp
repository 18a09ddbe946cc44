// Tests of KraleException and the texts of its codes.
#include "KraleException.h"

#include <gtest/gtest.h>

#include <limits>

using namespace VelkoraKrale;

TEST(KraleExceptionTest, EveryCodeHasItsName)
{
  struct Case
  {
    // A plain integer, so that the table checks the numeric value of each code together with its
    // text. Renumbering the enumeration fails here.
    int32_t code;
    const char* text;
  };

  // The codes run from 0 to 7 without a gap, and the closing "Last" has a text like the others.
  const Case cases[] = {
      {0, "Success"},
      {1, "VelkoraError"},
      {2, "ApplicationException"},
      {3, "NotImplemented"},
      {4, "CanOnlyAddOneLayerAtATime"},
      {5, "CommandJsonInvalidFormat"},
      {6, "WebGLContextLost"},
      {7, "Last"},
  };

  for (const Case& c : cases)
  {
    const KraleErrorCode code = static_cast<KraleErrorCode>(c.code);
    EXPECT_STREQ(c.text, EnumerationToString(code)) << c.code;
    EXPECT_STREQ(c.text, KraleException(code).What()) << c.code;
    EXPECT_EQ(code, KraleException(code).GetErrorCode());
  }
}

TEST(KraleExceptionTest, CodesOutsideTheListAreUnknown)
{
  // 8 is the first number after the list; the rest cover a larger gap, negative numbers and both
  // ends of the 32-bit range.
  for (int32_t code :
       {8, 100, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
  {
    EXPECT_STREQ("Unknown exception code!",
                 KraleException(static_cast<KraleErrorCode>(code)).What())
        << code;
  }
}

TEST(KraleExceptionTest, IsThrownByValueAndCaughtByItsType)
{
  try
  {
    throw KraleException(KraleErrorCode_WebGLContextLost);
  }
  catch (const KraleException& e)
  {
    EXPECT_EQ(KraleErrorCode_WebGLContextLost, e.GetErrorCode());
    // The only way to pass. An exception of another type would leave the test body and be reported
    // by the test framework.
    return;
  }
  ADD_FAILURE() << "not caught as a KraleException";
}
