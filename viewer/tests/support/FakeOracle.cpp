// Commands kept until the test answers them.
#include "FakeOracle.h"

#include "Oracle/OracleAnswerProcessor.h"
#include "Oracle/OracleFetchCommand.h"
#include "Oracle/ReadFileCommand.h"
#include "Oracle/SleepOracleCommand.h"

namespace VelkoraKrale
{
  namespace
  {
    std::string GetUriOf(const IOracleCommand& command)
    {
      // Without a REST root, a command on the REST interface requests its URI itself.
      const OracleFetchCommand* fetch = dynamic_cast<const OracleFetchCommand*>(&command);
      return fetch == nullptr ? std::string() : fetch->GetRequestUrl("");
    }
  } // namespace

  bool FakeOracle::Schedule(const std::shared_ptr<IObserver>& receiver, IOracleCommand* command)
  {
    std::unique_ptr<Running> running(new Running);
    // Ownership is taken before the two refusals below, so the command is freed whether the call
    // throws or returns false. Neither refusal adds anything to running_.
    running->command.reset(command);
    running->receiver = receiver;
    if (refuse_)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented);
    }
    if (answerFalse_)
    {
      return false;
    }
    // Appending keeps running_ in scheduling order, which is what the indexes given by the tests
    // count.
    running_.push_back(std::move(running));
    return true;
  }

  void FakeOracle::EmitMessage(const std::weak_ptr<IObserver>& receiver, const IMessage& message)
  {
    observable_.SendTo(receiver, message);
  }

  size_t FakeOracle::FindRunning(const std::string& uri) const
  {
    for (size_t i = 0; i < running_.size(); i++)
    {
      // With several commands for the same URI, the oldest one still waiting is found.
      if (GetUriOf(*running_[i]->command) == uri)
      {
        return i;
      }
    }
    throw Velkora::VelkoraException(Velkora::ErrorCode_InexistentItem,
                                    "No running command for " + uri, false);
  }

  std::unique_ptr<FakeOracle::Running> FakeOracle::Take(size_t index)
  {
    // at() throws std::out_of_range for a bad index, before anything is moved.
    std::unique_ptr<Running> running = std::move(running_.at(index));
    // Later commands move down by one: after taking index 0 of three, the former index 1 is the
    // new 0. An index from FindRunning is therefore valid only until the next Take.
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(index));
    return running;
  }

  void FakeOracle::Succeed(size_t index, const std::string& body, const std::string& headers)
  {
    // The command leaves the list before its answer is sent, so a receiver may schedule another
    // during the call without disturbing this one. The local pointer keeps the command alive while
    // messages refer to it.
    const std::unique_ptr<Running> running = Take(index);
    IOracleCommand::HttpHeaders parsed;
    OracleAnswerProcessor::ParseResponseHeaders(parsed, headers);
    OracleAnswerProcessor::ProcessSuccess(*this, running->receiver, *running->command, body,
                                          parsed);
  }

  void FakeOracle::Fail(size_t index, unsigned short status)
  {
    const std::unique_ptr<Running> running = Take(index);
    OracleAnswerProcessor::ProcessFailure(*this, running->receiver, *running->command, status);
  }

  void FakeOracle::SucceedReadFile(size_t index, const std::string& content)
  {
    // The index must be that of a file read: for another class the cast below throws, and the
    // command has already left the list.
    const std::unique_ptr<Running> running = Take(index);
    EmitMessage(running->receiver,
                ReadFileCommand::SuccessMessage(
                    dynamic_cast<const ReadFileCommand&>(*running->command), content));
  }

  void FakeOracle::FireTimeout(size_t index)
  {
    // Time plays no part: a sleep ends when the test calls this, whatever its delay.
    const std::unique_ptr<Running> running = Take(index);
    EmitMessage(running->receiver, SleepOracleCommand::TimeoutMessage(
                                       dynamic_cast<const SleepOracleCommand&>(*running->command)));
  }
} // namespace VelkoraKrale
