// Priority queues, slot limits and the relay of answers to the issuers of the commands.
#include "Loaders/OracleScheduler.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

namespace VelkoraKrale
{
  OracleScheduler::OracleScheduler(IOracle& oracle, IMessageEmitter& emitter,
                                   unsigned int maxHighPriority, unsigned int maxStandardPriority,
                                   unsigned int maxLowPriority)
      : oracle_(oracle), emitter_(emitter), maxHighPriorityCommands_(maxHighPriority),
        maxStandardPriorityCommands_(maxStandardPriority), maxLowPriorityCommands_(maxLowPriority),
        activeHighPriorityCommands_(0), activeStandardPriorityCommands_(0),
        activeLowPriorityCommands_(0), totalScheduled_(0), totalProcessed_(0)
  {
  }

  std::shared_ptr<OracleScheduler>
  OracleScheduler::Create(IOracle& oracle, IObservable& oracleObservable,
                          IMessageEmitter& oracleEmitter, unsigned int maxHighPriority,
                          unsigned int maxStandardPriority, unsigned int maxLowPriority)
  {
    if (maxLowPriority == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "The scheduler needs at least one low-priority slot", false);
    }

    std::shared_ptr<OracleScheduler> scheduler(new OracleScheduler(
        oracle, oracleEmitter, maxHighPriority, maxStandardPriority, maxLowPriority));
    // Every answer that a command of the oracle can end with.
    scheduler->SubscribeRelays<
        VelkoraRestApiCommand::SuccessMessage, GetVelkoraImageCommand::SuccessMessage,
        GetVelkoraWebViewerJpegCommand::SuccessMessage, HttpCommand::SuccessMessage,
        ReadFileCommand::SuccessMessage, OracleCommandExceptionMessage>(oracleObservable);
    return scheduler;
  }

  // Returns a reference so that SpawnFromQueue and RecordAnswer change the same counter. The
  // argument is the kind of slot in use, which can differ from the band of the queue the command
  // came from.
  unsigned int& OracleScheduler::GetActiveCount(Priority priority)
  {
    switch (priority)
    {
    case Priority_High:
      return activeHighPriorityCommands_;
    case Priority_Standard:
      return activeStandardPriorityCommands_;
    case Priority_Low:
      return activeLowPriorityCommands_;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  unsigned int OracleScheduler::GetActiveCommands(Priority slot) const
  {
    switch (slot)
    {
    case Priority_High:
      return activeHighPriorityCommands_;
    case Priority_Standard:
      return activeStandardPriorityCommands_;
    default:
      return activeLowPriorityCommands_;
    }
  }

  bool OracleScheduler::HasFreeSlot(Priority priority) const
  {
    switch (priority)
    {
    case Priority_High:
      return activeHighPriorityCommands_ < maxHighPriorityCommands_;
    case Priority_Standard:
      return activeStandardPriorityCommands_ < maxStandardPriorityCommands_;
    default:
      return activeLowPriorityCommands_ < maxLowPriorityCommands_;
    }
  }

  size_t OracleScheduler::GetQueueSize(Priority band) const
  {
    switch (band)
    {
    case Priority_High:
      return highQueue_.size();
    case Priority_Standard:
      return standardQueue_.size();
    default:
      return lowQueue_.size();
    }
  }

  void OracleScheduler::Schedule(const std::shared_ptr<IObserver>& receiver, int priority,
                                 IOracleCommand* command)
  {
    std::unique_ptr<ScheduledCommand> scheduled(new ScheduledCommand);
    // The command is owned before the null check and before anything else can throw, which keeps
    // the promise of taking ownership at once.
    scheduled->command.reset(command);
    if (command == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    scheduled->receiver = receiver;

    // For example, -1 goes to the high queue, 0 and 99 to the standard one and 100 to the low one.
    // Within a queue the number still counts: 5 leaves before 20.
    Queue& queue = priority < 0 ? highQueue_ : (priority < 100 ? standardQueue_ : lowQueue_);
    // A multimap inserts after the entries of an equal key: first in, first out among equals.
    queue.insert(std::make_pair(priority, std::move(scheduled)));
    // Counted once queued, so the total also includes commands that are cancelled later or that
    // fail to start in the call below.
    totalScheduled_++;
    SpawnCommands();
  }

  // Starts the first command of `queue` on a slot of kind `priority`. The queue must not be empty
  // and the caller must have checked that such a slot is free. The entry is removed in every case,
  // which is what makes the loops of SpawnCommands end.
  void OracleScheduler::SpawnFromQueue(Queue& queue, Priority priority)
  {
    std::unique_ptr<ScheduledCommand> scheduled = std::move(queue.begin()->second);
    queue.erase(queue.begin());

    if (scheduled == nullptr || scheduled->command == nullptr)
    {
      LOG(ERROR) << "NULL command, should never happen";
      return;
    }

    // The queue holds issuers weakly, so a waiting command does not keep its loader alive. No slot
    // has been taken yet at this point, so returning here leaves the counters right.
    const std::shared_ptr<IObserver> receiver = scheduled->receiver.lock();
    if (receiver == nullptr)
    {
      return; // Its issuer is gone: nobody would read the answer.
    }

    unsigned int& active = GetActiveCount(priority);
    // The slot is taken before the oracle is called, so the count already includes this command
    // while the oracle handles it.
    active++;
    try
    {
      // The oracle runs a copy whose payload is the ReceiverPayload. The original travels inside
      // that payload with its own payload untouched, because the issuer needs it back to handle
      // the answer. The copy must be made before the original is released into the payload.
      std::unique_ptr<IOracleCommand> duplicate(scheduled->command->Duplicate());
      dynamic_cast<OracleCommandBase&>(*duplicate)
          .AttachPayload(new ReceiverPayload(priority, receiver, scheduled->command.release()));
      // A false result gives the slot back at once, as RecordAnswer does for commands that are
      // answered.
      if (!oracle_.Schedule(SharedSelf(), duplicate.release()))
      {
        active--;
      }
    }
    catch (...)
    {
      // No answer will ever come for this command: its slot would be lost for good.
      active--;
      throw;
    }
  }

  // Starts commands until the queues are empty or the slots they may use are taken. With one slot
  // of each kind and four high-priority commands waiting, three start, on the high, the standard
  // and the low slot, and the fourth waits for an answer. Trying a band's own slots first leaves
  // the lower ones to the lower bands as long as possible.
  void OracleScheduler::SpawnCommands()
  {
    while (!highQueue_.empty())
    {
      if (HasFreeSlot(Priority_High))
      {
        SpawnFromQueue(highQueue_, Priority_High);
      }
      else if (HasFreeSlot(Priority_Standard))
      {
        SpawnFromQueue(highQueue_, Priority_Standard);
      }
      else if (HasFreeSlot(Priority_Low))
      {
        SpawnFromQueue(highQueue_, Priority_Low);
      }
      else
      {
        return; // Every slot is taken: nothing else can start either.
      }
    }

    // Reached only when the high queue is empty. High slots are not tried here: they stay reserved
    // for high-priority commands even when idle.
    while (!standardQueue_.empty())
    {
      if (HasFreeSlot(Priority_Standard))
      {
        SpawnFromQueue(standardQueue_, Priority_Standard);
      }
      else if (HasFreeSlot(Priority_Low))
      {
        SpawnFromQueue(standardQueue_, Priority_Low);
      }
      else
      {
        // No low slot is free either, so the low queue could not advance.
        return;
      }
    }

    while (!lowQueue_.empty() && HasFreeSlot(Priority_Low))
    {
      SpawnFromQueue(lowQueue_, Priority_Low);
    }
  }

  void OracleScheduler::CancelRequestsOf(const std::shared_ptr<IObserver>& receiver)
  {
    Queue* queues[] = {&highQueue_, &standardQueue_, &lowQueue_};
    for (Queue* queue : queues)
    {
      for (Queue::iterator it = queue->begin(); it != queue->end();)
      {
        const std::weak_ptr<IObserver>& owner = it->second->receiver;
        // Compares the owners of the two pointers without locking: neither ordered before the
        // other means the same owner. This also works for a receiver that has already expired.
        const bool same = !owner.owner_before(receiver) && !receiver.owner_before(owner);
        // Erasing returns the next entry, which keeps the iterator valid. The reference `owner`
        // dies with the entry, so the comparison is done first.
        it = same ? queue->erase(it) : std::next(it);
      }
    }
  }

  // Only waiting commands are dropped. The active counters stay, because commands already with the
  // oracle still hold their slots until they are answered.
  void OracleScheduler::CancelAllRequests()
  {
    highQueue_.clear();
    standardQueue_.clear();
    lowQueue_.clear();
  }

  // Must run exactly once per answer, before SpawnCommands, so that the freed slot can be reused.
  // The returned payload belongs to `duplicate`, so it is valid only as long as that command.
  const OracleScheduler::ReceiverPayload&
  OracleScheduler::RecordAnswer(const IOracleCommand& duplicate)
  {
    const ReceiverPayload& payload = dynamic_cast<const ReceiverPayload&>(duplicate.GetPayload());
    totalProcessed_++;
    // The payload remembers the slot actually used: a high-priority command that ran on a low slot
    // must free a low one.
    unsigned int& active = GetActiveCount(payload.GetActivePriority());
    // Decrementing an unsigned 0 would wrap, and this kind of slot would then look full from then
    // on.
    if (active == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "An answer came for a slot that is not in use", false);
    }
    active--;
    return payload;
  }

  // Refilling comes first, so commands that were already waiting compete for the freed slot before
  // any that the receiver schedules while handling the answer.
  void OracleScheduler::SpawnThenRelay(const std::function<void()>& relay)
  {
    try
    {
      SpawnCommands();
    }
    catch (...)
    {
      relay();
      throw;
    }
    relay();
  }
} // namespace VelkoraKrale
