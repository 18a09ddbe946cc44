// An oracle for native tests: it keeps the commands it is given and answers them when the test
// says so, through the same answer decoding as the browser's oracle.
#pragma once

#include "Messages/IObservable.h"
#include "Oracle/IMessageEmitter.h"
#include "Oracle/IOracle.h"

#include "Core/VelkoraException.h"

#include <memory>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class FakeOracle : public IOracle, public IMessageEmitter
  {
  public:
    struct Running
    {
      std::weak_ptr<IObserver> receiver;
      std::unique_ptr<IOracleCommand> command;
    };

  private:
    IObservable& observable_;
    std::vector<std::unique_ptr<Running>> running_;
    bool refuse_;
    bool answerFalse_;

    std::unique_ptr<Running> Take(size_t index);

  public:
    // Answers are emitted on `observable`.
    explicit FakeOracle(IObservable& observable)
        : observable_(observable), refuse_(false), answerFalse_(false)
    {
    }

    bool Schedule(const std::shared_ptr<IObserver>& receiver, IOracleCommand* command) override;

    void EmitMessage(const std::weak_ptr<IObserver>& receiver, const IMessage& message) override;

    // From now on, Schedule raises ErrorCode_NotImplemented (as for a kind the oracle refuses).
    void SetRefuse(bool refuse) { refuse_ = refuse; }

    // From now on, Schedule returns false without starting anything.
    void SetAnswerFalse(bool answerFalse) { answerFalse_ = answerFalse; }

    // The commands started and not answered yet, oldest first.
    size_t GetRunningCount() const { return running_.size(); }

    const IOracleCommand& GetRunning(size_t index) const { return *running_.at(index)->command; }

    // The first running command of that kind whose URI (REST, image, web-viewer JPEG) or URL
    // (HTTP) is `uri`; raises ErrorCode_InexistentItem if there is none.
    size_t FindRunning(const std::string& uri) const;

    // Answers the running command `index` with an HTTP success: the body is decoded as the
    // browser's oracle does (the response headers given as the browser reports them, "Name:
    // value" lines), then the command is destroyed.
    void Succeed(size_t index, const std::string& body, const std::string& headers = "");

    // Answers with a failed request: an HTTP status outside 200 to 299, or 0 for a request
    // that got no answer.
    void Fail(size_t index, unsigned short status = 500);

    // Answers with a ReadFileCommand::SuccessMessage, as an oracle that reads files would.
    void SucceedReadFile(size_t index, const std::string& content);

    // Answers a SleepOracleCommand with its time-out.
    void FireTimeout(size_t index);
  };
} // namespace VelkoraKrale
