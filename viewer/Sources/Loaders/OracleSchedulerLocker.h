// The locker of a loaders context whose commands go through an OracleScheduler: what a loader
// does with the context, forwarded to the context's parts.
#pragma once

#include "Loaders/ILoadersContext.h"
#include "Loaders/OracleScheduler.h"

#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class OracleSchedulerLocker : public ILoadersContext::ILock
  {
  private:
    ILoadersContext& owner_;
    IObservable& answerObservable_;
    OracleScheduler& scheduler_;
    std::vector<std::shared_ptr<IObserver>>& keptAlive_;

  public:
    // Every argument belongs to `owner` and outlives the locker.
    OracleSchedulerLocker(ILoadersContext& owner, IObservable& answerObservable,
                          OracleScheduler& scheduler,
                          std::vector<std::shared_ptr<IObserver>>& keptAlive)
        : owner_(owner), answerObservable_(answerObservable), scheduler_(scheduler),
          keptAlive_(keptAlive)
    {
    }

    ILoadersContext& GetOwner() const override { return owner_; }

    IObservable& GetAnswerObservable() const override { return answerObservable_; }

    void Schedule(const std::shared_ptr<IObserver>& receiver, int priority,
                  IOracleCommand* command) override
    {
      scheduler_.Schedule(receiver, priority, command);
    }

    void CancelRequestsOf(const std::shared_ptr<IObserver>& receiver) override
    {
      scheduler_.CancelRequestsOf(receiver);
    }

    void CancelEverything() override { scheduler_.CancelAllRequests(); }

    void KeepAlive(const std::shared_ptr<IObserver>& loader) override
    {
      keptAlive_.push_back(loader);
    }

    void GetCounters(uint64_t& scheduled, uint64_t& processed) override
    {
      scheduled = scheduler_.GetTotalScheduled();
      processed = scheduler_.GetTotalProcessed();
    }
  };
} // namespace VelkoraKrale
