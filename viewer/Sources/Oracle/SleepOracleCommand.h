// A pause: the oracle answers after the given delay, without any request.
#pragma once

#include "Oracle/OracleCommandBase.h"

#include "Messages/OriginMessage.h"

namespace VelkoraKrale
{
  class SleepOracleCommand : public OracleCommandBase
  {
  public:
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, TimeoutMessage, SleepOracleCommand);

  private:
    unsigned int delay_;

    SleepOracleCommand(const SleepOracleCommand& other) = default;

  public:
    // In milliseconds.
    explicit SleepOracleCommand(unsigned int milliseconds) : delay_(milliseconds) {}

    Type GetKind() const override { return Type_Sleep; }

    IOracleCommand* Duplicate() const override { return new SleepOracleCommand(*this); }

    unsigned int GetDelay() const { return delay_; }
  };
} // namespace VelkoraKrale
