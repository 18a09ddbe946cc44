// The loader state machine on the real scheduler and a fake oracle: the step rule, chains of
// states, failures and their log texts.
#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Loaders/LoaderStateMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Collects the answers in the order in which the states handled them, which may differ from the
  // order of scheduling.
  class TestLoader : public LoaderStateMachine
  {
  public:
    std::vector<std::string> answers;

    explicit TestLoader(ILoadersContext& context) : LoaderStateMachine(context) {}

    // PostConstructor() is a separate step because no shared_ptr owns the object while its
    // constructor runs. Tests should make loaders through here and not with the constructor alone.
    static std::shared_ptr<TestLoader> Create(ILoadersContext& context)
    {
      std::shared_ptr<TestLoader> loader(new TestLoader(context));
      loader->PostConstructor();
      return loader;
    }
  };

  // Records the answer; schedules `followUps` more requests, each with a state like itself.
  class RecordState : public LoaderStateMachine::State
  {
    int followUps_;

  public:
    RecordState(LoaderStateMachine& machine, int followUps) : State(machine), followUps_(followUps)
    {
    }

    // The follow-up addresses are built from the answer. Since the tests answer with the request's
    // own URI, "/tags" leads to "/tags/0", "/tags/1" and so on.
    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      GetLoader<TestLoader>().answers.push_back(message.GetAnswer());
      for (int i = 0; i < followUps_; i++)
      {
        VelkoraRestApiCommand* next = new VelkoraRestApiCommand;
        next->SetUri(message.GetAnswer() + "/" + std::to_string(i));
        // The next state is made from this one and so stays with the same machine. Its count of 0
        // ends the chain after one level.
        next->AttachPayload(new RecordState(*this, 0));
        Schedule(next);
      }
    }

  private:
    RecordState(const RecordState& current, int followUps) : State(current), followUps_(followUps)
    {
    }
  };

  class FailingState : public LoaderStateMachine::State
  {
  public:
    explicit FailingState(LoaderStateMachine& machine) : State(machine) {}

    // The exception leaves the handler on purpose: the machine has to catch it, log it and stop.
    void Handle(const VelkoraRestApiCommand::SuccessMessage&) override
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat, "no geometry", false);
    }
  };

  // Handles nothing.
  class IdleState : public LoaderStateMachine::State
  {
  public:
    // No Handle() is overridden, so an answer falls through to the base class, which reports it as
    // not implemented.
    explicit IdleState(LoaderStateMachine& machine) : State(machine) {}
  };

  // A null state leaves the command without a payload, which the refusal test needs. The caller
  // text has no effect on the request; it shows up in the error log.
  VelkoraRestApiCommand* Command(const std::string& uri, LoaderStateMachine::State* state,
                                 const std::string& caller = "")
  {
    VelkoraRestApiCommand* command = new VelkoraRestApiCommand;
    command->SetUri(uri);
    command->SetCallerText(caller);
    if (state != nullptr)
    {
      command->AttachPayload(state);
    }
    return command;
  }

  class LoaderStateMachineTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    // Must stay above loader_: members are initialised in this order and the loader is created
    // from the context. In reverse, the loader is destroyed first.
    TestLoadersContext context_;
    std::shared_ptr<TestLoader> loader_ = TestLoader::Create(context_);

    FakeOracle& Oracle() { return context_.GetOracle(); }

    // Answers the running command whose URI is `uri` with that URI as its body.
    void Answer(const std::string& uri) { Oracle().Succeed(Oracle().FindRunning(uri), uri); }

    // How a pointer is printed depends on the platform, so the expected address is streamed the
    // same way and not written out by hand.
    static std::string Address(const void* p)
    {
      std::ostringstream s;
      s << p;
      return s.str();
    }
  };
} // namespace

TEST_F(LoaderStateMachineTest, AtMostFourInFlight)
{
  loader_->Start();
  EXPECT_TRUE(loader_->IsActive());
  for (int i = 0; i < 6; i++)
  {
    loader_->Schedule(Command("/c" + std::to_string(i), new RecordState(*loader_, 0)));
  }
  // Of the six commands, /c0 to /c3 run and /c4 and /c5 wait.
  EXPECT_EQ(4u, Oracle().GetRunningCount());
  EXPECT_EQ(4u, loader_->GetActiveCommands());
  EXPECT_EQ(2u, loader_->GetPendingCommands());
  // The machine's commands are standard work.
  EXPECT_EQ(4u, context_.GetScheduler().GetActiveCommands(OracleScheduler::Priority_Standard));

  // Each answer frees a place that the oldest waiting command takes: /c0 lets /c4 leave, and /c2
  // lets /c5 leave. After /c4 nothing waits any more, so only /c1, /c3 and /c5 still run.
  Answer("/c0");
  EXPECT_EQ(4u, Oracle().GetRunningCount());
  EXPECT_EQ(1u, loader_->GetPendingCommands());
  Answer("/c2");
  Answer("/c4");
  EXPECT_EQ(3u, Oracle().GetRunningCount());
  Answer("/c1");
  Answer("/c3");
  Answer("/c5");
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  EXPECT_EQ(0u, loader_->GetActiveCommands());
  // The order of the answers, not of the scheduling: the machine handles each answer as it arrives
  // and does not sort them.
  const std::vector<std::string> expected = {"/c0", "/c2", "/c4", "/c1", "/c3", "/c5"};
  EXPECT_EQ(expected, loader_->answers);
}

TEST_F(LoaderStateMachineTest, StatesScheduleTheNextSteps)
{
  loader_->Start();
  loader_->Schedule(Command("/tags", new RecordState(*loader_, 6)));
  Answer("/tags");
  // Six follow-ups: four leave at once, two wait for a free place.
  EXPECT_EQ(4u, Oracle().GetRunningCount());
  // The order of this loop matters, because only a running request can be answered. Answering
  // /tags/0 lets /tags/4 leave and /tags/1 lets /tags/5 leave, before the loop gets to them.
  for (int i = 0; i < 6; i++)
  {
    Answer("/tags/" + std::to_string(i));
  }
  // The first answer and its six follow-ups.
  EXPECT_EQ(7u, loader_->answers.size());
  EXPECT_EQ(0u, Oracle().GetRunningCount());
  // Running out of work does not end the machine; it stays active and can take further commands.
  EXPECT_TRUE(loader_->IsActive());
}

TEST_F(LoaderStateMachineTest, StepTexts)
{
  Velkora::Logging::EnableInfoLevel(true);
  Velkora::Logging::EnableTraceLevel(true);
  const std::string self = Address(loader_.get());

  loader_->Start();
  EXPECT_NE(std::string::npos, info_.str().find("LoaderStateMachine(" + self + ")::Start()"));
  // Nothing is queued yet, so this first step sends no command although 0 of 4 places are taken.
  // The text belongs to that branch of the step.
  EXPECT_NE(std::string::npos,
            info_.str().find("    LoaderStateMachine(" + self +
                             ")::Step(): activeCommands_ (0) >= simultaneousDownloads_ (4) "
                             "--> will NOT Schedule command"));

  // Kept in a variable because the log names the command by its address. After Schedule() only the
  // pointer's value is used, not the command behind it.
  VelkoraRestApiCommand* command = Command("/a", new RecordState(*loader_, 0));
  loader_->Schedule(command);
  EXPECT_NE(std::string::npos, info_.str().find("LoaderStateMachine(" + self + ")::Schedule()"));
  EXPECT_NE(std::string::npos,
            info_.str().find("    LoaderStateMachine(" + self +
                             ")::Step(): activeCommands_ (0) < simultaneousDownloads_ (4) --> "
                             "will Schedule command addr " +
                             Address(command)));

  // Empties the captured log, so the search below sees only what Clear() writes.
  info_.str("");
  loader_->Clear();
  EXPECT_NE(std::string::npos, info_.str().find("LoaderStateMachine(" + self + ")::Clear()"));
  // The log level is shared by the whole process, so it is switched back for the tests that
  // follow.
  Velkora::Logging::EnableTraceLevel(false);
}

TEST_F(LoaderStateMachineTest, ConstructionAndDestructionTexts)
{
  Velkora::Logging::EnableInfoLevel(true);
  Velkora::Logging::EnableTraceLevel(true);
  std::string self;
  {
    // The inner block ends the loader's life in the middle of the test. Its address is saved
    // first, because the destructor's text must carry the same one.
    std::shared_ptr<TestLoader> loader = TestLoader::Create(context_);
    self = Address(loader.get());
    EXPECT_NE(std::string::npos,
              info_.str().find("LoaderStateMachine(" + self + ")::LoaderStateMachine()"));
  }
  EXPECT_NE(std::string::npos,
            info_.str().find("LoaderStateMachine(" + self + ")::~LoaderStateMachine()"));
  Velkora::Logging::EnableTraceLevel(false);
}

TEST_F(LoaderStateMachineTest, Refusals)
{
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, GetRaisedCode([&] { loader_->Schedule(nullptr); }));
  try
  {
    // A command without a state could never have its answer handled, so it is refused when
    // scheduled and not when the answer comes.
    loader_->Schedule(Command("/no-state", nullptr));
    FAIL();
  }
  catch (const Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange, e.GetErrorCode());
    EXPECT_STREQ("The payload must contain the next state", e.GetDetails());
  }
  // Neither refused command was left in the queue.
  EXPECT_EQ(0u, loader_->GetPendingCommands());

  Velkora::Logging::EnableInfoLevel(true);
  Velkora::Logging::EnableTraceLevel(true);
  loader_->Start();
  // The second Start() is refused, but it does no harm to the running machine, which is still
  // active afterwards.
  EXPECT_EQ(Velkora::ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { loader_->Start(); }));
  EXPECT_NE(std::string::npos,
            info_.str().find("LoaderStateMachine::Start() called while active_ is true"));
  EXPECT_TRUE(loader_->IsActive());
  Velkora::Logging::EnableTraceLevel(false);
}

TEST_F(LoaderStateMachineTest, FailedRequestStopsTheChain)
{
  loader_->Start();
  for (int i = 0; i < 6; i++)
  {
    loader_->Schedule(Command("/c" + std::to_string(i), new RecordState(*loader_, 0),
                              "DoseLoader::LoadInstance"));
  }
  // /c1 is among the first four and so is running. Its failure also discards /c4 and /c5, which
  // were still waiting.
  Oracle().Fail(Oracle().FindRunning("/c1"));
  EXPECT_NE(
      std::string::npos,
      error_.str().find("LoaderStateMachine::HandleExceptionMessage: error in the state "
                        "machine, stopping all processing. Caller: DoseLoader::LoadInstance"));
  // The log line joins the caller text of the failed command with the error, which tells the
  // loading steps apart.
  EXPECT_NE(std::string::npos, error_.str().find("Error: Error in the network protocol Details: "));
  EXPECT_EQ(0u, loader_->GetPendingCommands());
  EXPECT_EQ(4u, loader_->GetActiveCommands()); // as it was

  // Requests already running are still handled; nothing new leaves.
  Answer("/c0");
  EXPECT_EQ(1u, loader_->answers.size());
  // Of /c0 to /c3, one has failed and one is answered, so two still run. The freed places stay
  // empty because the queue was cleared.
  EXPECT_EQ(2u, Oracle().GetRunningCount());
}

TEST_F(LoaderStateMachineTest, FailingStateStopsTheChain)
{
  loader_->Start();
  // The order fixes who runs: /bad, /idle, /later0 and /later1 take the four places, while /later2
  // and /later3 wait and are dropped by the failure.
  loader_->Schedule(Command("/bad", new FailingState(*loader_), "Loader::LoadGeometry"));
  loader_->Schedule(Command("/idle", new IdleState(*loader_), "Loader::Idle"));
  for (int i = 0; i < 4; i++)
  {
    loader_->Schedule(Command("/later" + std::to_string(i), new RecordState(*loader_, 0)));
  }
  Answer("/bad");
  EXPECT_NE(std::string::npos,
            error_.str().find("Error in the state machine, stopping all processing. Caller: "
                              "Loader::LoadGeometry. Error: Bad file format Details: no geometry"));
  EXPECT_EQ(0u, loader_->GetPendingCommands());
  // The answer to /bad gave up its place before its state raised, so 4 - 1 = 3 remain.
  EXPECT_EQ(3u, loader_->GetActiveCommands());

  // A state without a handler for the answer stops the chain the same way.
  error_.str("");
  // /idle was already running when the chain stopped, so its answer still reaches its state and is
  // logged as a failure of its own.
  Answer("/idle");
  EXPECT_NE(std::string::npos,
            error_.str().find("Error in the state machine, stopping all processing. Caller: "
                              "Loader::Idle. Error: Not implemented yet Details: "));
}

TEST_F(LoaderStateMachineTest, AnswerWithoutActiveCommandIsDropped)
{
  // This command never goes through Schedule(). Its answer is sent straight to the loader, while
  // the count of active commands is 0.
  VelkoraRestApiCommand command;
  command.AttachPayload(new RecordState(*loader_, 0));
  const IOracleCommand::HttpHeaders headers;
  const std::string body = "stray";
  context_.GetAnswerObservable().SendTo(
      loader_, VelkoraRestApiCommand::SuccessMessage(command, headers, body));
  // The answer is dropped before it reaches the state, which would otherwise have recorded
  // "stray"; only the error in the log remains.
  EXPECT_TRUE(loader_->answers.empty());
  EXPECT_NE(std::string::npos,
            error_.str().find("LoaderStateMachine(" + Address(loader_.get()) +
                              ")::HandleSuccessMessage : activeCommands_ should be > 0 but is: 0"));
}
