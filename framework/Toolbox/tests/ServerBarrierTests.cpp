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

// A signal that came before the barrier, while the thread had it blocked, ends the wait once the
// barrier handles it: the barrier resets its state before it lets signals in, never after.
TEST(ServerBarrier, ASignalPendingBeforeTheWaitEndsIt)
{
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGHUP);
  sigset_t previous;
  ASSERT_EQ(0, pthread_sigmask(SIG_BLOCK, &blocked, &previous));
  ASSERT_EQ(0, kill(getpid(), SIGHUP)); // pending: every thread blocks it

  std::atomic<bool> stop(false);
  std::atomic<bool> returned(false);
  std::thread fallback(
      [&]
      {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!returned && std::chrono::steady_clock::now() < deadline)
        {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
      });
  const ServerBarrierEvent event = SystemToolbox::ServerBarrier(stop);
  returned = true;
  fallback.join();
  sigset_t pending;
  ASSERT_EQ(0, sigpending(&pending));
  const bool stillPending = sigismember(&pending, SIGHUP);
  signal(SIGHUP, SIG_IGN); // discards it, if it is still there
  ASSERT_EQ(0, pthread_sigmask(SIG_SETMASK, &previous, nullptr));
  signal(SIGHUP, SIG_DFL);

  EXPECT_EQ(ServerBarrierEvent_Reload, event);
  EXPECT_FALSE(stillPending);
}
