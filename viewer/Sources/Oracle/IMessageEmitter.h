// How the oracle and the scheduler deliver an answer to the one object that asked for it.
#pragma once

#include "Messages/IMessage.h"
#include "Messages/IObserver.h"

#include <memory>

namespace VelkoraKrale
{
  class IMessageEmitter
  {
  public:
    virtual ~IMessageEmitter() {}

    // Delivers synchronously to `receiver` only; nothing happens if it is gone.
    virtual void EmitMessage(const std::weak_ptr<IObserver>& receiver, const IMessage& message) = 0;
  };
} // namespace VelkoraKrale
