// The loader state machine: its step rule and its handling of answers and failures.
#include "Loaders/LoaderStateMachine.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Oracle/RequestFailure.h"

#include <algorithm>

namespace VelkoraKrale
{
  // The three default handlers throw inside the try block of HandleSuccessMessage, so an answer of
  // a kind its state does not expect ends in Fail under the caller text of its command.
  void LoaderStateMachine::State::Handle(const VelkoraRestApiCommand::SuccessMessage&)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }

  void LoaderStateMachine::State::Handle(const GetVelkoraImageCommand::SuccessMessage&)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }

  void LoaderStateMachine::State::Handle(const GetVelkoraWebViewerJpegCommand::SuccessMessage&)
  {
    throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
  }

  // At most four requests of one machine are with the scheduler at a time; further ones wait in
  // pendingCommands_.
  LoaderStateMachine::LoaderStateMachine(ILoadersContext& loadersContext)
      : loadersContext_(loadersContext), active_(false), simultaneousDownloads_(4),
        activeCommands_(0)
  {
    LOG(TRACE) << "LoaderStateMachine(" << static_cast<const void*>(this)
               << ")::LoaderStateMachine()";
  }

  LoaderStateMachine::~LoaderStateMachine()
  {
    LOG(TRACE) << "LoaderStateMachine(" << static_cast<const void*>(this)
               << ")::~LoaderStateMachine()";
    // The payloads of the waiting commands are states that refer back to this machine, so they are
    // deleted while its members still exist.
    Clear();
  }

  // Kept out of the constructor because subscribing needs the shared pointer that owns the
  // machine, which does not exist yet at that point. HandleSuccessMessage is instantiated once per
  // answer type.
  void LoaderStateMachine::PostConstructor()
  {
    std::unique_ptr<ILoadersContext::ILock> lock(loadersContext_.AcquireLocker());
    IObservable& observable = lock->GetAnswerObservable();
    Subscribe<VelkoraRestApiCommand::SuccessMessage>(
        observable,
        &LoaderStateMachine::HandleSuccessMessage<VelkoraRestApiCommand::SuccessMessage>);
    Subscribe<GetVelkoraImageCommand::SuccessMessage>(
        observable,
        &LoaderStateMachine::HandleSuccessMessage<GetVelkoraImageCommand::SuccessMessage>);
    Subscribe<GetVelkoraWebViewerJpegCommand::SuccessMessage>(
        observable,
        &LoaderStateMachine::HandleSuccessMessage<GetVelkoraWebViewerJpegCommand::SuccessMessage>);
    Subscribe<OracleCommandExceptionMessage>(observable,
                                             &LoaderStateMachine::HandleExceptionMessage);
  }

  void LoaderStateMachine::Schedule(IOracleCommand* command)
  {
    LOG(TRACE) << "LoaderStateMachine(" << static_cast<const void*>(this) << ")::Schedule()";
    // Ownership is taken before the checks, so a command refused for lack of a payload is deleted
    // by the throw.
    std::unique_ptr<IOracleCommand> owned(command);
    if (command == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }
    // Only the presence of a payload is checked here. Its type is checked by the cast to State in
    // HandleSuccessMessage, when the answer arrives.
    if (!command->HasPayload())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange,
                                      "The payload must contain the next state", false);
    }
    pendingCommands_.push_back(std::move(owned));
    Step();
  }

  void LoaderStateMachine::Start()
  {
    LOG(TRACE) << "LoaderStateMachine(" << static_cast<const void*>(this) << ")::Start()";
    // Nothing sets active_ back to false, so a machine starts once in its life, even after Clear
    // or a failure.
    if (active_)
    {
      LOG(TRACE) << "LoaderStateMachine::Start() called while active_ is true";
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
    }
    active_ = true;
    // One Step hands over at most one command, so filling several free slots takes one call per
    // slot.
    for (unsigned int i = 0; i < std::max(1u, simultaneousDownloads_); i++)
    {
      Step();
    }
  }

  void LoaderStateMachine::Clear()
  {
    LOG(TRACE) << "LoaderStateMachine(" << static_cast<const void*>(this) << ")::Clear()";
    // activeCommands_ stays as it is: the success answers of commands in flight still arrive and
    // are counted off in HandleSuccessMessage.
    pendingCommands_.clear();
  }

  void LoaderStateMachine::Step()
  {
    if (!pendingCommands_.empty() && activeCommands_ < simultaneousDownloads_)
    {
      // The command leaves the list before it is scheduled, so one whose scheduling throws is not
      // tried again by a later Step.
      std::unique_ptr<IOracleCommand> command = std::move(pendingCommands_.front());
      pendingCommands_.pop_front();
      LOG(TRACE) << "    LoaderStateMachine(" << static_cast<const void*>(this)
                 << ")::Step(): activeCommands_ (" << activeCommands_
                 << ") < simultaneousDownloads_ (" << simultaneousDownloads_
                 << ") --> will Schedule command addr " << static_cast<const void*>(command.get());

      std::unique_ptr<ILoadersContext::ILock> lock(loadersContext_.AcquireLocker());
      // Priority 0 lies in the standard band (0 to 99). The release passes ownership to the
      // scheduler.
      lock->Schedule(SharedSelf(), 0, command.release());
      // Only once the scheduler has it: a command that could not start gets no answer.
      activeCommands_++;
    }
    else
    {
      // This branch is also taken when nothing is pending, whatever the two logged numbers are.
      LOG(TRACE) << "    LoaderStateMachine(" << static_cast<const void*>(this)
                 << ")::Step(): activeCommands_ (" << activeCommands_
                 << ") >= simultaneousDownloads_ (" << simultaneousDownloads_
                 << ") --> will NOT Schedule command";
    }
  }

  template <typename TMessage>
  void LoaderStateMachine::HandleSuccessMessage(const TMessage& message)
  {
    if (activeCommands_ == 0)
    {
      LOG(ERROR) << "LoaderStateMachine(" << static_cast<const void*>(this)
                 << ")::HandleSuccessMessage : activeCommands_ should be > 0 but is: "
                 << activeCommands_;
      return;
    }
    activeCommands_--;

    try
    {
      dynamic_cast<State&>(message.GetSource().GetPayload()).Handle(message);
      Step();
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "Error in the state machine, stopping all processing. Caller: "
                 << message.GetSource().GetCallerText() << ". Error: " << e.What()
                 << " Details: " << e.GetDetails();
      Fail(e);
    }
  }

  void LoaderStateMachine::Fail(const Velkora::VelkoraException& e)
  {
    // The log has the step and the error; the user reads the cause in words.
    if (failure_.empty())
    {
      failure_ = RequestFailure::Describe(e);
    }
    Clear();
  }

  void LoaderStateMachine::HandleExceptionMessage(const OracleCommandExceptionMessage& message)
  {
    const Velkora::VelkoraException& e = message.GetException();
    LOG(ERROR) << "LoaderStateMachine::HandleExceptionMessage: error in the state machine, "
                  "stopping all processing. Caller: "
               << message.GetSource().GetCallerText();
    LOG(ERROR) << "Error: " << e.What() << " Details: " << e.GetDetails();
    Fail(e);
  }
} // namespace VelkoraKrale
