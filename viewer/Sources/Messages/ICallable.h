// One registration of an observer's handler for one message type.
#pragma once

#include "Messages/IMessage.h"
#include "Messages/IObserver.h"

#include <memory>

namespace VelkoraKrale
{
  class ICallable
  {
  public:
    virtual ~ICallable() {}

    virtual void Invoke(const IMessage& message) = 0;

    virtual const MessageTypeKey& GetMessageType() const = 0;

    virtual std::weak_ptr<IObserver> GetTarget() const = 0;
  };
} // namespace VelkoraKrale
