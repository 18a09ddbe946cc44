// Base of every object that emits messages; owns the registrations made on it.
#pragma once

#include "Messages/ICallable.h"

#include <map>
#include <memory>
#include <set>

namespace VelkoraKrale
{
  class IObservable
  {
  private:
    typedef std::set<ICallable*> Callables;
    typedef std::map<MessageTypeKey, Callables> CallablesByType;

    CallablesByType callables_;

    void EmitMessageInternal(const IObserver* receiver, const IMessage& message);

  public:
    IObservable() {}

    IObservable(const IObservable&) = delete;
    IObservable& operator=(const IObservable&) = delete;

    virtual ~IObservable();

    // Takes ownership of `callable`; a registration lives as long as the observable.
    void AddCallable(ICallable* callable);

    // Delivers synchronously to every live observer registered for the message's exact type.
    void Broadcast(const IMessage& message);

    // Only the callables whose observer is `receiver`; nothing if it is already gone.
    void SendTo(const std::weak_ptr<IObserver>& receiver, const IMessage& message);
  };
} // namespace VelkoraKrale
