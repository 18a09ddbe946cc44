// A loaders context for native tests: the real scheduler in front of a FakeOracle, so that a
// loader's commands can be answered one by one.
#pragma once

#include "FakeOracle.h"

#include "Loaders/ILoadersContext.h"
#include "Loaders/OracleScheduler.h"

#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class TestLoadersContext : public ILoadersContext
  {
  private:
    IObservable observable_;
    FakeOracle oracle_;
    std::shared_ptr<OracleScheduler> scheduler_;
    std::vector<std::shared_ptr<IObserver>> loaders_;

  public:
    // The limits of the viewer by default.
    explicit TestLoadersContext(unsigned int maxHighPriority = 1,
                                unsigned int maxStandardPriority = 4,
                                unsigned int maxLowPriority = 1);

    ILock* AcquireLocker() override;

    IObservable& GetAnswerObservable() { return observable_; }

    FakeOracle& GetOracle() { return oracle_; }

    OracleScheduler& GetScheduler() { return *scheduler_; }
  };
} // namespace VelkoraKrale
