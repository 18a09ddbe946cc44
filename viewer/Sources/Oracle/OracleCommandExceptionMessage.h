// The answer to a command that failed: the command and a copy of the error.
#pragma once

#include "Oracle/IOracleCommand.h"

#include "Messages/OriginMessage.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  class OracleCommandExceptionMessage : public OriginMessage<IOracleCommand>
  {
    KRALE_MESSAGE(__FILE__, __LINE__);

  private:
    Velkora::VelkoraException exception_;

  public:
    OracleCommandExceptionMessage(const IOracleCommand& command,
                                  const Velkora::VelkoraException& exception)
        : OriginMessage(command), exception_(exception)
    {
    }

    const Velkora::VelkoraException& GetException() const { return exception_; }
  };
} // namespace VelkoraKrale
