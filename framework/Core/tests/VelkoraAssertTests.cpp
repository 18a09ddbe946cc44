// Tests of the assertion and internal-check macros.
#include "Core/VelkoraAssert.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  // The failed checks write their entry to the log.
  using VelkoraAssertTest = TestSupport::LogCaptureTest;

  // Stands for any class whose operations check their preconditions.
  class SliceSorter
  {
  private:
    bool sorted_;

  public:
    explicit SliceSorter(bool sorted) : sorted_(sorted) {}

    double ComputeSpacing(double spacing) const
    {
      VELKORA_THROW_IF("SliceSorter", spacing <= 0, ErrorCode_BadSequenceOfCalls);
      return spacing;
    }

    void CheckSorted() const
    {
      VELKORA_THROW_IF_MSG("SliceSorter", !sorted_, ErrorCode_BadSequenceOfCalls,
                           "Please call the Sort() method before");
    }
  };

  VelkoraException CatchException(const std::function<void()>& action)
  {
    try
    {
      action();
    }
    catch (VelkoraException& e)
    {
      return e;
    }
    ADD_FAILURE() << "nothing was raised";
    return VelkoraException(ErrorCode_Success);
  }
} // namespace

TEST_F(VelkoraAssertTest, AFailedAssertionRaisesAnInternalErrorWithItsCondition)
{
  const std::vector<int> values = {1, 2};
  const VelkoraException e = CatchException([&] { VELKORA_ASSERT(values.size() == 3u); });

  EXPECT_EQ(ErrorCode_InternalError, e.GetErrorCode());
  EXPECT_STREQ("Assertion failed. Condition = \"values.size() == 3u\"", e.GetDetails());
}

TEST_F(VelkoraAssertTest, TheConditionIsQuotedAsWritten)
{
  const std::string name = "rtdose";
  const VelkoraException e = CatchException(
      [&] { VELKORA_ASSERT((name == "ctseries") || (name.empty() && name != "rtstruct")); });

  EXPECT_STREQ("Assertion failed. Condition = \"(name == \"ctseries\") || (name.empty() && name != "
               "\"rtstruct\")\"",
               e.GetDetails());
}

TEST_F(VelkoraAssertTest, AMessageIsAppended)
{
  const int count = 2;
  const VelkoraException e =
      CatchException([&] { VELKORA_ASSERT_MSG(count == 0, "still " + std::to_string(count)); });

  EXPECT_EQ(ErrorCode_InternalError, e.GetErrorCode());
  EXPECT_STREQ("Assertion failed. Condition = \"count == 0\" Message = \"still 2\"",
               e.GetDetails());
}

TEST_F(VelkoraAssertTest, APassingAssertionEvaluatesItsConditionOnceAndNotItsMessage)
{
  int conditions = 0;
  int messages = 0;
  auto condition = [&]
  {
    conditions++;
    return true;
  };
  auto message = [&]
  {
    messages++;
    return std::string("never");
  };

  VELKORA_ASSERT(condition());
  VELKORA_ASSERT_MSG(condition(), message());

  EXPECT_EQ(2, conditions);
  EXPECT_EQ(0, messages);
  EXPECT_EQ("", error_.str());
}

TEST_F(VelkoraAssertTest, AFailedCheckLogsClassOperationAndCondition)
{
  const SliceSorter sorter(true);
  EXPECT_EQ(2.5, sorter.ComputeSpacing(2.5));
  EXPECT_EQ("", error_.str());

  const VelkoraException e = CatchException([&] { sorter.ComputeSpacing(0); });
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, e.GetErrorCode());
  EXPECT_FALSE(e.HasDetails());
  EXPECT_NE(std::string::npos,
            error_.str().find("SliceSorter::ComputeSpacing(): (spacing <= 0)\n"));
}

TEST_F(VelkoraAssertTest, AFailedCheckCanCarryDetails)
{
  EXPECT_NO_THROW(SliceSorter(true).CheckSorted());

  const VelkoraException e = CatchException([] { SliceSorter(false).CheckSorted(); });
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, e.GetErrorCode());
  EXPECT_STREQ("Please call the Sort() method before", e.GetDetails());
  EXPECT_NE(std::string::npos, error_.str().find("SliceSorter::CheckSorted(): (!sorted_)\n"));
}
