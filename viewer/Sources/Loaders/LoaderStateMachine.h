// The engine of the loaders that are chains of REST requests (the RT dose and the RT structure
// set): each request carries as its payload the state that handles its answer, a state may
// schedule further requests, and at most a few of them are in flight at once. Any failure is
// logged once and stops the chain.
#pragma once

#include "Loaders/ILoadersContext.h"

#include "Messages/ObserverBase.h"
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/VelkoraRestApiCommand.h"

#include "Core/IDynamicObject.h"

#include <list>
#include <memory>
#include <string>

namespace VelkoraKrale
{
  class LoaderStateMachine : public ObserverBase<LoaderStateMachine>
  {
  public:
    // The payload of a command: what to do with its answer. A handler that a state does not
    // override raises ErrorCode_NotImplemented, which stops the machine like any failure.
    class State : public Velkora::IDynamicObject
    {
    private:
      LoaderStateMachine& that_;

    public:
      explicit State(LoaderStateMachine& that) : that_(that) {}

      // A state of the same machine, e.g. the next one of the chain.
      State(const State& currentState) : that_(currentState.that_) {}

      State& operator=(const State&) = delete;

      // The machine, as the loader class that derives from it.
      template <typename TLoader>
      TLoader& GetLoader() const
      {
        return dynamic_cast<TLoader&>(that_);
      }

      // Schedules on this state's machine; see LoaderStateMachine::Schedule.
      void Schedule(IOracleCommand* command) const { that_.Schedule(command); }

      virtual void Handle(const VelkoraRestApiCommand::SuccessMessage& message);

      virtual void Handle(const GetVelkoraImageCommand::SuccessMessage& message);

      virtual void Handle(const GetVelkoraWebViewerJpegCommand::SuccessMessage& message);
    };

  private:
    ILoadersContext& loadersContext_;
    bool active_;
    unsigned int simultaneousDownloads_;
    std::list<std::unique_ptr<IOracleCommand>> pendingCommands_;
    unsigned int activeCommands_;
    std::string failure_; // empty while nothing failed

    void Fail(const Velkora::VelkoraException& e);

    // Hands the first pending command to the scheduler if fewer than simultaneousDownloads_ are
    // in flight.
    void Step();

    template <typename TMessage>
    void HandleSuccessMessage(const TMessage& message);

    void HandleExceptionMessage(const OracleCommandExceptionMessage& message);

  protected:
    explicit LoaderStateMachine(ILoadersContext& loadersContext);

  public:
    virtual ~LoaderStateMachine();

    // Subscribes the machine on the context's answer observable: called by the owner once the
    // machine is owned by a shared pointer, before anything is scheduled.
    void PostConstructor();

    // Takes ownership of `command`, whose payload must be the State that handles its answer
    // (ErrorCode_NullPointer for a null command, ErrorCode_ParameterOutOfRange without a
    // payload), queues it and takes one step. The scheduler's refusal to start it raises here.
    void Schedule(IOracleCommand* command);

    // ErrorCode_BadSequenceOfCalls when already started.
    void Start();

    bool IsActive() const { return active_; }

    // Whether a request or the handling of an answer failed, which stops the machine, and that
    // failure in a user's words (the log names the step and the error).
    bool HasFailed() const { return !failure_.empty(); }

    const std::string& GetFailure() const { return failure_; }

    // Deletes the commands not handed to the scheduler yet; those in flight are still handled.
    void Clear();

    // The commands handed to the scheduler and not answered yet, and those still waiting.
    unsigned int GetActiveCommands() const { return activeCommands_; }

    size_t GetPendingCommands() const { return pendingCommands_.size(); }
  };
} // namespace VelkoraKrale
