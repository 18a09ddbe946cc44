// What the loaders see of the loaders context: a locker through which they subscribe to answers
// and schedule their commands.
#pragma once

#include "Messages/IObservable.h"
#include "Messages/IObserver.h"
#include "Oracle/IOracleCommand.h"

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class ILoadersContext
  {
  public:
    // Obtained, used and destroyed within one operation of a loader.
    class ILock
    {
    public:
      virtual ~ILock() {}

      virtual ILoadersContext& GetOwner() const = 0;

      // Where the answers are emitted: loaders subscribe there.
      virtual IObservable& GetAnswerObservable() const = 0;

      // Takes ownership of `command` at once. Lower priorities run earlier: below 0 the high
      // queue, 0 to 99 the standard one, 100 and above the low one. The answer, a message whose
      // command is `command` itself, goes to `receiver` only. The oracle's refusal to start the
      // command raises here.
      virtual void Schedule(const std::shared_ptr<IObserver>& receiver, int priority,
                            IOracleCommand* command) = 0;

      // Drops the queued commands of `receiver`; those already running still get answered.
      virtual void CancelRequestsOf(const std::shared_ptr<IObserver>& receiver) = 0;

      // Drops every queued command.
      virtual void CancelEverything() = 0;

      // Keeps `loader` alive as long as the context.
      virtual void KeepAlive(const std::shared_ptr<IObserver>& loader) = 0;

      // The totals of commands scheduled and of answers relayed since the start.
      virtual void GetCounters(uint64_t& scheduled, uint64_t& processed) = 0;
    };

    virtual ~ILoadersContext() {}

    virtual ILock* AcquireLocker() = 0;
  };
} // namespace VelkoraKrale
