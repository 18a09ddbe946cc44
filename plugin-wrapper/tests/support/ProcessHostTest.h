// Test support: a fixture on the process-wide fake host that checks each test gives back the
// server's memory it received, exactly once.
#pragma once

#include "ProcessHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace VelkoraPlugins
{
  namespace Testing
  {
    class ProcessHostTest : public ::testing::Test
    {
    protected:
      FakeHost* host_ = nullptr;
      size_t liveBefore_ = 0;
      size_t badFreesBefore_ = 0;

      void SetUp() override
      {
        host_ = &GetProcessHost();
        liveBefore_ = FakeHost::CountLiveAllocations();
        badFreesBefore_ = FakeHost::CountBadFrees();
      }

      void TearDown() override
      {
        EXPECT_EQ(liveBefore_, FakeHost::CountLiveAllocations()) << "memory not given back";
        EXPECT_EQ(badFreesBefore_, FakeHost::CountBadFrees()) << "memory given back twice";
      }

      // The last service call, or an empty record when there was none.
      ServiceCall LastCall() const
      {
        std::vector<ServiceCall> calls = host_->GetCalls();
        return calls.empty() ? ServiceCall() : calls.back();
      }
    };
  } // namespace Testing
} // namespace VelkoraPlugins
