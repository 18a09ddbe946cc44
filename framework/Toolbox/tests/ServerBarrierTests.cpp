// Tests of the server barrier: the stop flag, the signals that end it, and the handlers it
// leaves behind.
#include "Toolbox/SystemToolbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace Velkora;

namespace
{
  bool IsHandled(int signal)
  {
    struct sigaction current;
    sigaction(signal, nullptr, &current);
    return current.sa_handler != SIG_DFL;
  }

  // Sends `signal` to the process once the barrier handles it: a signal that arrived before
  // would take its default action and end the test process.
  std::thread SignalWhenHandled(int signal)
  {
    return std::thread(
        [signal]
        {
          while (!IsHandled(signal))
          {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          kill(getpid(), signal);
        });
  }
} // namespace

TEST(ServerBarrier, StopFlagEndsTheWait)
{
  std::atomic<bool> stop(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ServerBarrierEvent_Stop, SystemToolbox::ServerBarrier(stop));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

  stop = false;
  std::thread stopper(
      [&stop]
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stop = true;
      });
  EXPECT_EQ(ServerBarrierEvent_Stop, SystemToolbox::ServerBarrier(stop));
  stopper.join();
  EXPECT_FALSE(IsHandled(SIGTERM));
}

TEST(ServerBarrier, SignalsStopOrReloadThenGetTheirDefaultHandlingBack)
{
  struct Case
  {
    int signal;
    ServerBarrierEvent expected;
  };
  for (const Case& c :
       {Case{SIGHUP, ServerBarrierEvent_Reload}, Case{SIGTERM, ServerBarrierEvent_Stop},
        Case{SIGINT, ServerBarrierEvent_Stop}})
  {
    SCOPED_TRACE(c.signal);
    std::atomic<bool> stop(false);
    std::thread sender = SignalWhenHandled(c.signal);
    EXPECT_EQ(c.expected, SystemToolbox::ServerBarrier(stop));
    sender.join();
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP})
    {
      EXPECT_FALSE(IsHandled(signal)) << signal;
    }
  }
}
