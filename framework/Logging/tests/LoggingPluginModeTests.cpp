// Tests of the logging facility in plug-in mode, where every message goes to the host's log
// services. Plug-in mode lasts until the process ends, hence an executable of its own.
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"
#include "VelkoraPluginInterface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Velkora::Logging;

namespace
{
  struct Call
  {
    int32_t service;
    std::string text;
  };

  // The fake host: records every service call and answers `answer_`.
  std::mutex callsMutex_;
  std::vector<Call> calls_;
  VelkoraPluginErrorCode answer_ = 0;

  VelkoraPluginErrorCode InvokeService(VelkoraPluginContext* context, int32_t service,
                                       const void* params)
  {
    std::lock_guard<std::mutex> lock(callsMutex_);
    calls_.push_back({service, static_cast<const char*>(params)});
    return answer_;
  }

  VelkoraPluginContext host_ = {nullptr, "mainline", nullptr, InvokeService};

  std::vector<Call> TakeCalls()
  {
    std::lock_guard<std::mutex> lock(callsMutex_);
    std::vector<Call> result;
    result.swap(calls_);
    return result;
  }

  int evaluations_ = 0;

  int CountEvaluation()
  {
    return ++evaluations_;
  }

  // What could be seen around the switch to plug-in mode, which happens once per process.
  struct Switch
  {
    bool infoBefore = false;
    bool traceBefore = false;
    bool infoAfter = false;
    bool traceAfter = false;
    std::string standAloneOutput;
    std::vector<Call> calls;
  };

  const Switch& EnterPluginMode()
  {
    static Switch result;
    static bool entered = false;
    if (!entered)
    {
      entered = true;

      // A stand-alone setup first, which the host context must replace for good.
      static std::stringstream standAlone;
      Initialize();
      SetErrorWarnInfoLoggingStreams(standAlone, standAlone, standAlone);
      LOG(WARNING) << "stand-alone";

      result.infoBefore = IsInfoLevelEnabled();
      result.traceBefore = IsTraceLevelEnabled();
      InitializePluginContext(&host_);
      result.infoAfter = IsInfoLevelEnabled();
      result.traceAfter = IsTraceLevelEnabled();

      LOG(WARNING) << "plug-in";
      result.standAloneOutput = standAlone.str();
      result.calls = TakeCalls();
    }
    return result;
  }

  class LoggingPluginModeTest : public ::testing::Test
  {
  protected:
    static void SetUpTestSuite() { EnterPluginMode(); }

    // Back to the levels that InitializePluginContext() leaves.
    void SetUp() override
    {
      EnableTraceLevel(false);
      EnableInfoLevel(true);
      TakeCalls();
      answer_ = 0;
      evaluations_ = 0;
    }

    void TearDown() override { SetUp(); }
  };
} // namespace

TEST_F(LoggingPluginModeTest, EnteringEnablesInfoAndStopsStandAloneOutput)
{
  const Switch& entry = EnterPluginMode();
  EXPECT_FALSE(entry.infoBefore);
  EXPECT_FALSE(entry.traceBefore);
  EXPECT_TRUE(entry.infoAfter);
  EXPECT_FALSE(entry.traceAfter);

  EXPECT_NE(std::string::npos, entry.standAloneOutput.find("stand-alone"));
  EXPECT_EQ(std::string::npos, entry.standAloneOutput.find("plug-in"));
  ASSERT_EQ(1u, entry.calls.size());
  EXPECT_EQ(VelkoraPluginService_LogWarning, entry.calls[0].service);
  EXPECT_EQ("plug-in", entry.calls[0].text);
}

TEST_F(LoggingPluginModeTest, EachLevelReachesItsServiceWithTheBareText)
{
  const struct
  {
    const char* name;
    std::function<void()> log;
    int32_t service;
    std::string text;
  } cases[] = {
      {"error", [] { LOG(ERROR) << "disk " << 3 << " failed"; }, 3, "disk 3 failed"},
      {"warning", [] { LOG(WARNING) << "slow"; }, 2, "slow"},
      {"info", [] { LOG(INFO) << "started " << 1.5; }, 1, "started 1.5"},
      {"info of a category", [] { CLOG(INFO, HTTP) << "GET /x"; }, 1, "GET /x"},
      {"warning of a category", [] { CLOG(WARNING, DICOM) << "odd tag"; }, 2, "odd tag"},
      {"error of a category", [] { CLOG(ERROR, PLUGINS) << "broken"; }, 3, "broken"},
      {"empty", [] { LOG(WARNING); }, 2, ""},
      {"several lines", [] { LOG(INFO) << "a\nb"; }, 1, "a\nb"},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    c.log();
    const std::vector<Call> calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.service, calls[0].service);
    EXPECT_EQ(c.text, calls[0].text);
  }
}

TEST_F(LoggingPluginModeTest, TraceIsNeverSent)
{
  EnableTraceLevel(true);
  SetCategoryEnabled(LogLevel_TRACE, LogCategory_HTTP, true);
  EXPECT_TRUE(IsTraceLevelEnabled());
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_HTTP));
  EXPECT_FALSE(IsMessageEnabled(LogLevel_TRACE, LogCategory_HTTP));

  LOG(TRACE) << CountEvaluation();
  CLOG(TRACE, HTTP) << CountEvaluation();
  InternalLogger(LogLevel_TRACE, __FILE__, __LINE__) << "direct";

  EXPECT_EQ(0, evaluations_);
  EXPECT_TRUE(TakeCalls().empty());

  // INFO stays on.
  LOG(INFO) << "info";
  EXPECT_EQ(1u, TakeCalls().size());
}

TEST_F(LoggingPluginModeTest, DisabledInfoIsNotSentNorEvaluated)
{
  EnableInfoLevel(false);
  LOG(INFO) << CountEvaluation();
  CLOG(INFO, HTTP) << CountEvaluation();
  InternalLogger(LogLevel_INFO, LogCategory_JOBS, __FILE__, __LINE__) << "direct";
  EXPECT_EQ(0, evaluations_);
  EXPECT_TRUE(TakeCalls().empty());

  // Per category, and ERROR and WARNING whatever the masks.
  SetCategoryEnabled(LogLevel_INFO, LogCategory_HTTP, true);
  CLOG(INFO, HTTP) << "http";
  LOG(INFO) << "generic";
  LOG(WARNING) << "warning";
  LOG(ERROR) << "error";

  const std::vector<Call> calls = TakeCalls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("http", calls[0].text);
  EXPECT_EQ("warning", calls[1].text);
  EXPECT_EQ("error", calls[2].text);
}

TEST_F(LoggingPluginModeTest, HostRefusalDoesNotReachTheCaller)
{
  answer_ = 26;
  EXPECT_NO_THROW(LOG(ERROR) << "refused");
  EXPECT_EQ(1u, TakeCalls().size());
}

TEST_F(LoggingPluginModeTest, StandAloneSetupCannotTakeMessagesBack)
{
  std::stringstream stream;
  Initialize();
  SetErrorWarnInfoLoggingStreams(stream, stream, stream);
  LOG(ERROR) << "to the host";
  Flush();

  EXPECT_EQ("", stream.str());
  EXPECT_EQ(1u, TakeCalls().size());
  Finalize();
}

TEST_F(LoggingPluginModeTest, MessagesFromManyThreadsArriveWhole)
{
  const int threadsCount = 8;
  const int messagesCount = 500;

  std::vector<std::thread> threads;
  for (int t = 0; t < threadsCount; t++)
  {
    threads.emplace_back(
        [t]
        {
          for (int i = 0; i < messagesCount; i++)
          {
            LOG(INFO) << "thread " << t << " message " << i;
          }
        });
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }

  const std::vector<Call> calls = TakeCalls();
  ASSERT_EQ(static_cast<size_t>(threadsCount * messagesCount), calls.size());

  std::vector<int> next(threadsCount, 0);
  for (const Call& call : calls)
  {
    int t = -1, i = -1;
    char tail = 0;
    ASSERT_EQ(2, sscanf(call.text.c_str(), "thread %d message %d%c", &t, &i, &tail)) << call.text;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, threadsCount);
    EXPECT_EQ(next[t], i);
    next[t]++;
  }
}
