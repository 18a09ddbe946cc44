// Tests of the minimal-version checks of the wrapper.
#include "ProcessHost.h"
#include "VersionCheck.h"

#include <gtest/gtest.h>

using namespace VelkoraPlugins;
using VelkoraPlugins::Testing::LogEntry;

namespace
{
  // One row: the version text of a server, the minimum asked for and whether the text satisfies
  // it.
  struct VersionCase
  {
    const char* version;
    int major, minor, revision;
    bool expected;
  };
} // namespace

// Numbers are compared from major to revision and the first difference decides: 2.0.0 satisfies
// 1.9.9 although its later parts are smaller. The word "mainline" passes any minimum, but only in
// exactly this spelling.
TEST(VersionCheck, CheckMinimalVersionTable)
{
  const VersionCase cases[] = {
      {"mainline", 99, 99, 99, true},
      {"Mainline", 0, 0, 0, false},
      {"mainline2", 0, 0, 0, false},
      {"1.5", 1, 5, 0, true}, // two parts: revision 0
      {"1.5", 1, 5, 1, false},
      {"1.5.0", 1, 5, 0, true},
      {"1.5.0", 1, 5, 1, false},
      {"1.5.2", 1, 5, 1, true},
      {"2.0.0", 1, 9, 9, true},
      {"0.9.9", 1, 0, 0, false},
      {"1.10.0", 1, 9, 9, true}, // numbers, not text
      {"1.9.9", 1, 10, 0, false},
      {"1.12.1-beta", 1, 12, 1, true},
      {"-1.9.9", 0, 0, 0, false},
      {"1.-2.9", 0, 0, 0, false},
      {"1.2.-3", 0, 0, 0, false},
      {"12345.0.0", 1, 0, 0, false}, // at most four digits per number
      {"9999.0.0", 1, 0, 0, true},
      {"1", 1, 0, 0, false},
      {"", 0, 0, 0, false},
      {"abc", 0, 0, 0, false},
  };

  for (const VersionCase& c : cases)
  {
    // All rows share one expectation, so the trace is what names the failing row.
    SCOPED_TRACE(std::string(c.version) + " against " + std::to_string(c.major) + "." +
                 std::to_string(c.minor) + "." + std::to_string(c.revision));
    EXPECT_EQ(c.expected, CheckMinimalVersion(c.version, c.major, c.minor, c.revision));
  }

  // Null is tested outside the table because the trace above builds a std::string from the
  // version, which is undefined for null.
  EXPECT_FALSE(CheckMinimalVersion(nullptr, 0, 0, 0));
}

TEST(VersionCheck, CheckMinimalVelkoraVersionReadsTheServerVersion)
{
  Testing::FakeHost& host = Testing::GetProcessHost();

  // "1.12" counts as 1.12.0, so it meets a minimum of 1.12.0 and misses 1.12.1.
  host.SetServerVersion("1.12");
  EXPECT_TRUE(CheckMinimalVelkoraVersion(1, 12, 0));
  EXPECT_FALSE(CheckMinimalVelkoraVersion(1, 12, 1));

  host.SetServerVersion("mainline");
  EXPECT_TRUE(CheckMinimalVelkoraVersion(1000, 0, 0));
  // The version is read from the context without a service call, and a check by itself logs
  // nothing.
  EXPECT_TRUE(host.GetCalls().empty());
}

TEST(VersionCheck, ReportMinimalVelkoraVersionNamesBothVersions)
{
  Testing::FakeHost& host = Testing::GetProcessHost();
  host.SetServerVersion("0.9.5");

  // Reporting does not compare anything here; it logs one message with the server's version first
  // and the required one second.
  ReportMinimalVelkoraVersion(1, 10, 2);

  const std::vector<LogEntry> expected = {
      {3, "Your version of the Velkora core (0.9.5) is too old to run this plugin (version "
          "1.10.2 is required)"}};
  EXPECT_EQ(expected, host.GetLogs());
}
