// Tests of the metrics registry: update policies on a fake clock, export, counters and timers.
#include "Metrics/MetricsRegistry.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <limits>
#include <locale>
#include <thread>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // 2024-04-12 13:05:09 UTC, 1712927109000 ms after 1970, moved by the tests.
  boost::posix_time::ptime fakeNow;

  boost::posix_time::ptime GetFakeNow()
  {
    return fakeNow;
  }

  class MetricsRegistryTest : public ::testing::Test
  {
  protected:
    MetricsRegistry registry_{GetFakeNow};

    void SetUp() override
    {
      fakeNow = boost::posix_time::ptime(boost::gregorian::date(2024, 4, 12),
                                         boost::posix_time::time_duration(13, 5, 9));
    }

    static void Advance(double seconds)
    {
      fakeNow += boost::posix_time::microseconds(static_cast<int64_t>(seconds * 1e6));
    }

    std::string Export()
    {
      std::string text = "stale";
      registry_.ExportPrometheusText(text);
      return text;
    }
  };

  const std::string kT0 = "1712927109000";

  // A locale that writes numbers the way some countries do: "1.234,5".
  class CommaNumpunct : public std::numpunct<char>
  {
  protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
} // namespace

TEST_F(MetricsRegistryTest, PolicyWindows)
{
  // Each step: advance the clock, set a value; then the value held.
  struct Step
  {
    double advance;
    int64_t value;
    int64_t held;
  };
  struct Case
  {
    MetricsUpdatePolicy policy;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {MetricsUpdatePolicy_Directly, {{0, 5, 5}, {1, 3, 3}, {1, 7, 7}}},
      {MetricsUpdatePolicy_MaxOver10Seconds,
       {{0, 5, 5}, {1, 3, 5}, {5, 5, 5}, {4.9, 4, 5}, {1.2, 3, 3}, {1, 9, 9}}},
      {MetricsUpdatePolicy_MaxOver1Minute, {{0, 5, 5}, {30, 3, 5}, {30.9, 4, 5}, {0.2, 4, 4}}},
      {MetricsUpdatePolicy_MinOver10Seconds, {{0, 5, 5}, {1, 7, 5}, {1, 2, 2}, {11, 8, 8}}},
      {MetricsUpdatePolicy_MinOver1Minute, {{0, 5, 5}, {60, 7, 5}, {0.9, 9, 5}, {0.2, 9, 9}}},
  };
  int index = 0;
  for (const Case& c : cases)
  {
    const std::string name = "m" + std::to_string(index++);
    registry_.Register(name, c.policy, MetricsDataType_Integer);
    SetUp();
    for (const Step& step : c.steps)
    {
      Advance(step.advance);
      registry_.SetIntegerValue(name, step.value);
      std::string text = Export();
      const size_t line = text.find(name + " ");
      ASSERT_NE(std::string::npos, line) << text;
      text = text.substr(line + name.size() + 1);
      EXPECT_EQ(std::to_string(step.held), text.substr(0, text.find(' ')))
          << name << " after setting " << step.value;
    }
  }
}

TEST_F(MetricsRegistryTest, RetainedMaximumExpiresFromWhenItWasSet)
{
  registry_.SetIntegerValue("m", 5, MetricsUpdatePolicy_MaxOver10Seconds);
  for (int i = 0; i < 10; i++)
  {
    Advance(1);
    registry_.SetIntegerValue("m", 5); // equal values do not refresh the time
  }
  EXPECT_EQ("m 5 " + kT0 + "\n", Export());
  Advance(1.5);
  registry_.SetIntegerValue("m", 3);
  EXPECT_EQ("m 3 1712927120500\n", Export());
}

TEST_F(MetricsRegistryTest, ExportLinesByteForByte)
{
  std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  registry_.SetIntegerValue("b", 2);
  Advance(0.0015);
  registry_.SetFloatValue("a", 1.5f);
  registry_.SetFloatValue("c", 1234567.875f);
  registry_.SetFloatValue("d", 0.1f);
  registry_.SetFloatValue("e", 3e20f);
  registry_.SetIntegerValue("f", -9223372036854775807LL - 1);
  registry_.Register("g", MetricsUpdatePolicy_Directly, MetricsDataType_Float);
  registry_.SetFloatValue("h", -0.0f);
  const std::string text = Export();
  std::locale::global(previous);

  const std::string t1 = "1712927109001"; // whole milliseconds, truncated
  EXPECT_EQ("a 1.5 " + t1 + "\nb 2 " + kT0 + "\nc 1234567.88 " + t1 + "\nd 0.100000001 " + t1 +
                "\ne 3.00000006e+20 " + t1 + "\nf -9223372036854775808 " + t1 + "\nh -0 " + t1 +
                "\n",
            text);
}

TEST_F(MetricsRegistryTest, TypesAndConversions)
{
  registry_.SetFloatValue("float", 2.0f, MetricsUpdatePolicy_MinOver1Minute);
  registry_.SetIntegerValue("float", 7, MetricsUpdatePolicy_Directly); // type and policy kept
  EXPECT_EQ(MetricsDataType_Float, registry_.GetDataType("float"));
  EXPECT_EQ(MetricsUpdatePolicy_MinOver1Minute, registry_.GetUpdatePolicy("float"));
  registry_.SetIntegerValue("float", 1);

  registry_.Register("int", MetricsUpdatePolicy_Directly, MetricsDataType_Integer);
  for (const auto& c : std::vector<std::pair<float, const char*>>{
           {2.5f, "3"}, {-2.5f, "-3"}, {2.4f, "2"}, {-0.4f, "0"}, {1e18f, "999999984306749440"}})
  {
    registry_.SetFloatValue("int", c.first);
    EXPECT_EQ(std::string("float 1 ") + kT0 + "\nint " + c.second + " " + kT0 + "\n", Export());
  }

  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 1e19f, -1e19f})
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { registry_.SetFloatValue("int", bad); }))
        << bad;
  }

  EXPECT_EQ(ErrorCode_InexistentItem, GetRaisedCode([&] { registry_.GetDataType("none"); }));
  EXPECT_EQ(ErrorCode_InexistentItem, GetRaisedCode([&] { registry_.GetUpdatePolicy("none"); }));
  EXPECT_EQ(
      ErrorCode_BadSequenceOfCalls,
      GetRaisedCode(
          [&] { registry_.Register("int", MetricsUpdatePolicy_Directly, MetricsDataType_Float); }));
}

TEST_F(MetricsRegistryTest, Increments)
{
  registry_.IncrementIntegerValue("count", 3);
  EXPECT_EQ(MetricsDataType_Integer, registry_.GetDataType("count"));
  EXPECT_EQ("count 3 " + kT0 + "\n", Export()); // a counter only ever incremented is exported
  Advance(2);
  registry_.IncrementIntegerValue("count", -5);
  EXPECT_EQ("count -2 1712927111000\n", Export());

  registry_.SetIntegerValue("big", std::numeric_limits<int64_t>::max() - 1);
  registry_.IncrementIntegerValue("big", 1);
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { registry_.IncrementIntegerValue("big", 1); }));
  registry_.SetIntegerValue("small", std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { registry_.IncrementIntegerValue("small", -1); }));
  EXPECT_EQ("big 9223372036854775807 1712927111000\ncount -2 1712927111000\n"
            "small -9223372036854775808 1712927111000\n",
            Export());
}

TEST_F(MetricsRegistryTest, Disabled)
{
  registry_.SetIntegerValue("kept", 1);
  registry_.SetEnabled(false);
  EXPECT_FALSE(registry_.IsEnabled());
  registry_.SetIntegerValue("a", 1);
  registry_.SetFloatValue("b", 1);
  registry_.IncrementIntegerValue("c", 1);
  registry_.Register("registered", MetricsUpdatePolicy_Directly, MetricsDataType_Integer);
  {
    MetricsRegistry::Timer timer(registry_, "timer");
  }
  EXPECT_EQ("", Export());

  registry_.SetEnabled(true);
  EXPECT_EQ("kept 1 " + kT0 + "\n", Export()); // registered but never set: not exported
  EXPECT_EQ(ErrorCode_InexistentItem, GetRaisedCode([&] { registry_.GetDataType("a"); }));
  EXPECT_EQ(MetricsDataType_Integer, registry_.GetDataType("registered"));
}

TEST_F(MetricsRegistryTest, ActiveCounters)
{
  MetricsRegistry::SharedMetrics shared(registry_, "active", MetricsUpdatePolicy_Directly);
  {
    MetricsRegistry::ActiveCounter first(shared);
    EXPECT_EQ("active 1 " + kT0 + "\n", Export());
    {
      MetricsRegistry::ActiveCounter second(shared);
      EXPECT_EQ("active 2 " + kT0 + "\n", Export());
    }
    EXPECT_EQ("active 1 " + kT0 + "\n", Export());
  }
  EXPECT_EQ("active 0 " + kT0 + "\n", Export());

  // The policy given applies: the peak stays for its window.
  MetricsRegistry::SharedMetrics peak(registry_, "peak", MetricsUpdatePolicy_MaxOver10Seconds);
  {
    MetricsRegistry::ActiveCounter a(peak);
    MetricsRegistry::ActiveCounter b(peak);
  }
  EXPECT_EQ(MetricsUpdatePolicy_MaxOver10Seconds, registry_.GetUpdatePolicy("peak"));
  EXPECT_EQ("active 0 " + kT0 + "\npeak 2 " + kT0 + "\n", Export());
}

TEST(MetricsRegistry, TimerAndThreads)
{
  MetricsRegistry registry;
  {
    MetricsRegistry::Timer timer(registry, "elapsed", MetricsUpdatePolicy_Directly);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string text;
  registry.ExportPrometheusText(text);
  ASSERT_EQ(0u, text.find("elapsed "));
  EXPECT_GE(std::stoll(text.substr(8)), 20);

  // Updates from many threads at once, while another switches the registry on and off.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
  {
    threads.emplace_back(
        [&registry]
        {
          for (int i = 0; i < 2000; i++)
          {
            registry.IncrementIntegerValue("n", 1);
          }
        });
  }
  threads.emplace_back(
      [&registry]
      {
        for (int i = 0; i < 200; i++)
        {
          registry.SetEnabled(i % 2 == 1);
        }
      });
  for (std::thread& t : threads)
  {
    t.join();
  }
  registry.ExportPrometheusText(text);
  const size_t line = text.find("\nn ");
  ASSERT_NE(std::string::npos, line) << text;
  EXPECT_LE(std::stoll(text.substr(line + 3)), 8000);
}
