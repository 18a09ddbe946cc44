// Tests of the stopwatch that logs the time elapsed.
#include "Logging/ElapsedTimeLogger.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <chrono>
#include <thread>

using namespace Velkora;
using Velkora::TestSupport::CountOccurrences;

namespace
{
  // The stopwatch writes to the log.
  using ElapsedTimeLoggerLogCapture = TestSupport::LogCaptureTest;
} // namespace

TEST_F(ElapsedTimeLoggerLogCapture, ElapsedTimeLoggerLogsOnceOnDestruction)
{
  {
    Toolbox::ElapsedTimeLogger timer("loading slices");
  }
  EXPECT_EQ("", error_.str() + info_.str());
  const std::string log = warning_.str();
  EXPECT_EQ(1u, CountOccurrences(log, "ELAPSED TIMER: loading slices ("));
  EXPECT_EQ(1u, CountOccurrences(log, " us)"));
  EXPECT_EQ('W', log[0]); // WARNING, so that it shows even with INFO off

  const boost::regex line(".*ELAPSED TIMER: loading slices \\([0-9]+ us\\)\n");
  EXPECT_TRUE(boost::regex_match(log, line)) << log;
}

TEST_F(ElapsedTimeLoggerLogCapture, ElapsedTimeLoggerStopAndLogIsNotRepeated)
{
  {
    Toolbox::ElapsedTimeLogger timer("phase");
    timer.Restart();
    timer.StopAndLog();
  }
  EXPECT_EQ(1u, CountOccurrences(GetAllLogs(), "ELAPSED TIMER: phase ("));
}

namespace
{
  // The microseconds of the one "ELAPSED TIMER" entry of `log`, or -1 without exactly one.
  long long GetLoggedMicroseconds(const std::string& log, const std::string& message)
  {
    const boost::regex entry("ELAPSED TIMER: " + message + " \\(([0-9]+) us\\)\n");
    boost::smatch match;
    if (CountOccurrences(log, "ELAPSED TIMER: " + message + " (") != 1 ||
        !boost::regex_search(log, match, entry))
    {
      return -1;
    }
    return std::stoll(match[1]);
  }
} // namespace

TEST_F(ElapsedTimeLoggerLogCapture, ElapsedTimeLoggerCountsFromTheLastRestart)
{
  const std::chrono::milliseconds pause(300);
  {
    Toolbox::ElapsedTimeLogger whole("whole");
    Toolbox::ElapsedTimeLogger restarted("restarted");
    std::this_thread::sleep_for(pause);
    restarted.Restart();
    restarted.StopAndLog();
  }

  const std::string log = GetAllLogs();
  const long long whole = GetLoggedMicroseconds(log, "whole");
  const long long restarted = GetLoggedMicroseconds(log, "restarted");
  EXPECT_GE(whole, 300000) << log;
  EXPECT_GE(restarted, 0) << log;
  EXPECT_LT(restarted, 300000) << log;
}
