// Tests of the dynamic library loader, on the C library that every process has.
#include "Toolbox/SharedLibrary.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Velkora;

namespace
{
  class SharedLibraryTest : public TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST_F(SharedLibraryTest, FindsTheFunctionsOfALoadedLibrary)
{
  SharedLibrary library("libc.so.6");
  EXPECT_EQ("libc.so.6", library.GetPath());
  EXPECT_TRUE(library.HasFunction("strlen"));
  typedef size_t (*StrLen)(const char*);
  StrLen strLen = reinterpret_cast<StrLen>(library.GetFunction("strlen"));
  EXPECT_EQ(5u, strLen("hello"));

  EXPECT_FALSE(library.HasFunction("NoSuchFunction"));
  try
  {
    library.GetFunction("NoSuchFunction");
    FAIL();
  }
  catch (const VelkoraException& e)
  {
    EXPECT_EQ(ErrorCode_SharedLibrary, e.GetErrorCode());
    EXPECT_STREQ("Shared library does not expose function \"NoSuchFunction\"", e.GetDetails());
  }
}

TEST_F(SharedLibraryTest, LogsTheLoadersMessageWhenLoadingFails)
{
  EXPECT_EQ(ErrorCode_SharedLibrary,
            TestSupport::GetRaisedCode([] { SharedLibrary library("/nonexistent/libnone.so"); }));
  EXPECT_NE(std::string::npos,
            error_.str().find("dlopen(/nonexistent/libnone.so) failed: Error /nonexistent/"))
      << error_.str();
}
