// The queues of the loaders' commands: three priority bands, each with a limit on the commands
// running at once, so that the slices the user looks at overtake the rest and the server is
// never flooded.
#pragma once

#include "Messages/IObservable.h"
#include "Messages/ObserverBase.h"
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/HttpCommand.h"
#include "Oracle/IMessageEmitter.h"
#include "Oracle/IOracle.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/ReadFileCommand.h"
#include "Oracle/VelkoraRestApiCommand.h"

#include "Core/IDynamicObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace VelkoraKrale
{
  class OracleScheduler : public ObserverBase<OracleScheduler>
  {
  public:
    // The kind of slot a command runs on.
    enum Priority
    {
      Priority_Low = 0,
      Priority_Standard = 1,
      Priority_High = 2
    };

    // Rides on the copy of a command that the oracle runs, to find the issuer back.
    class ReceiverPayload : public Velkora::IDynamicObject
    {
    private:
      Priority priority_;
      std::weak_ptr<IObserver> receiver_;
      std::unique_ptr<IOracleCommand> command_;

    public:
      // Takes ownership of `command`.
      ReceiverPayload(Priority priority, const std::weak_ptr<IObserver>& receiver,
                      IOracleCommand* command)
          : priority_(priority), receiver_(receiver), command_(command)
      {
      }

      Priority GetActivePriority() const { return priority_; }

      const std::weak_ptr<IObserver>& GetOriginalReceiver() const { return receiver_; }

      const IOracleCommand& GetOriginalCommand() const { return *command_; }
    };

  private:
    struct ScheduledCommand
    {
      std::weak_ptr<IObserver> receiver;
      std::unique_ptr<IOracleCommand> command;
    };

    // Ordered by priority; equal priorities in the order of their arrival.
    typedef std::multimap<int, std::unique_ptr<ScheduledCommand>> Queue;

    IOracle& oracle_;
    IMessageEmitter& emitter_;
    Queue standardQueue_;
    Queue highQueue_;
    Queue lowQueue_;
    unsigned int maxHighPriorityCommands_;
    unsigned int maxStandardPriorityCommands_;
    unsigned int maxLowPriorityCommands_;
    unsigned int activeHighPriorityCommands_;
    unsigned int activeStandardPriorityCommands_;
    unsigned int activeLowPriorityCommands_;
    uint64_t totalScheduled_;
    uint64_t totalProcessed_;

    OracleScheduler(IOracle& oracle, IMessageEmitter& emitter, unsigned int maxHighPriority,
                    unsigned int maxStandardPriority, unsigned int maxLowPriority);

    // ErrorCode_ParameterOutOfRange for a value that is no slot kind.
    unsigned int& GetActiveCount(Priority priority);

    bool HasFreeSlot(Priority priority) const;

    void SpawnFromQueue(Queue& queue, Priority priority);

    void SpawnCommands();

    // Counts the answer of `duplicate` and frees its slot; returns what it carries.
    const ReceiverPayload& RecordAnswer(const IOracleCommand& duplicate);

    // Starts the next commands, then hands the answer on. A command that cannot start raises
    // after the answer has been relayed, so that an answer is never lost.
    void SpawnThenRelay(const std::function<void()>& relay);

    // An answer about the copy that the oracle ran, handed to the issuer as the same answer
    // about its own command (the message's origin type is the command's type).
    template <typename TMessage>
    void Relay(const TMessage& message)
    {
      typedef typename std::decay<decltype(message.GetSource())>::type Command;
      const ReceiverPayload& payload = RecordAnswer(message.GetSource());
      SpawnThenRelay(
          [&]
          {
            TMessage relayed(message);
            relayed.Readdress(dynamic_cast<const Command&>(payload.GetOriginalCommand()));
            emitter_.EmitMessage(payload.GetOriginalReceiver(), relayed);
          });
    }

    template <typename... TMessages>
    void SubscribeRelays(IObservable& oracleObservable)
    {
      (Subscribe<TMessages>(oracleObservable, &OracleScheduler::Relay<TMessages>), ...);
    }

  public:
    // Subscribes the scheduler on `oracleObservable`, where `oracle` emits its answers through
    // `oracleEmitter`. The limits are the numbers of commands of each band that may run at once;
    // high-priority commands may also use standard and low slots, standard ones low slots, so a
    // low limit of 0 would leave low-priority commands waiting for ever:
    // ErrorCode_ParameterOutOfRange.
    static std::shared_ptr<OracleScheduler> Create(IOracle& oracle, IObservable& oracleObservable,
                                                   IMessageEmitter& oracleEmitter,
                                                   unsigned int maxHighPriority,
                                                   unsigned int maxStandardPriority,
                                                   unsigned int maxLowPriority);

    // See ILoadersContext::ILock::Schedule. ErrorCode_NullPointer for a null command.
    void Schedule(const std::shared_ptr<IObserver>& receiver, int priority,
                  IOracleCommand* command);

    void CancelRequestsOf(const std::shared_ptr<IObserver>& receiver);

    void CancelAllRequests();

    uint64_t GetTotalScheduled() const { return totalScheduled_; }

    uint64_t GetTotalProcessed() const { return totalProcessed_; }

    // The commands of each band waiting, and the slots of each kind in use.
    size_t GetQueueSize(Priority band) const;

    unsigned int GetActiveCommands(Priority slot) const;
  };
} // namespace VelkoraKrale
