// Runs commands: each started command later gets exactly one answer message for its receiver.
#pragma once

#include "Oracle/IOracleCommand.h"

#include "Messages/IObserver.h"

#include <memory>

namespace VelkoraKrale
{
  class IOracle
  {
  public:
    virtual ~IOracle() {}

    // Takes ownership of `command` at once, even when it raises. True when the command was
    // started; a refusal to start raises (ErrorCode_NotImplemented for a kind the oracle does
    // not run).
    virtual bool Schedule(const std::shared_ptr<IObserver>& receiver, IOracleCommand* command) = 0;
  };
} // namespace VelkoraKrale
