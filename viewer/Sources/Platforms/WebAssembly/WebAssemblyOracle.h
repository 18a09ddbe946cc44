// The browser's oracle: each command becomes one request of Emscripten's fetch API (or a timer),
// and its answer a message for the receiver. Only the browser calls live here; what a request
// is made of and how an answer is decoded are plain C++ (OracleFetchRequest,
// OracleAnswerProcessor).
#pragma once

#include "Messages/IObservable.h"
#include "Oracle/IMessageEmitter.h"
#include "Oracle/IOracle.h"

#include <memory>
#include <string>

namespace VelkoraKrale
{
  class WebAssemblyOracle : public IOracle, public IMessageEmitter
  {
  private:
    class FetchContext;
    class TimeoutContext;

    IObservable& observable_;
    std::string restRoot_;

    void Execute(const std::shared_ptr<IObserver>& receiver,
                 std::unique_ptr<IOracleCommand> command);

    void StartTimer(const std::shared_ptr<IObserver>& receiver,
                    std::unique_ptr<IOracleCommand> command);

  public:
    // Answers are emitted on `observable`, which outlives the oracle.
    explicit WebAssemblyOracle(IObservable& observable);

    // Local mode: the server's REST routes are reached under `root` (".." from the viewer's
    // page); URIs are appended to it as they are.
    void SetRestRoot(const std::string& root) { restRoot_ = root; }

    const std::string& GetRestRoot() const { return restRoot_; }

    // Starts the request (or the timer of a SleepOracleCommand) and returns true; raises, after
    // logging at ERROR level, for what cannot be started (see OracleFetchRequest).
    bool Schedule(const std::shared_ptr<IObserver>& receiver, IOracleCommand* command) override;

    void EmitMessage(const std::weak_ptr<IObserver>& receiver, const IMessage& message) override;
  };
} // namespace VelkoraKrale
