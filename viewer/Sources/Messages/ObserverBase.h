// Base of concrete observers: they live in shared pointers and subscribe to observables.
#pragma once

#include "Messages/Callable.h"
#include "Messages/IObservable.h"

#include "Core/VelkoraException.h"

#include <memory>

namespace VelkoraKrale
{
  template <typename TObserver>
  class ObserverBase : public IObserver, public std::enable_shared_from_this<TObserver>
  {
  public:
    // Fails inside a constructor, where no shared pointer owns the object yet.
    std::shared_ptr<IObserver> SharedSelf()
    {
      try
      {
        return std::shared_ptr<IObserver>(this->shared_from_this());
      }
      catch (std::bad_weak_ptr&)
      {
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_InternalError,
            "Cannot get a shared pointer to an observer from its constructor, or the observer is "
            "not created as a shared pointer",
            false);
      }
    }

    template <typename TMessage>
    void Subscribe(IObservable& observable, void (TObserver::*method)(const TMessage&))
    {
      // Before the allocation, so that a refusal leaves nothing to free.
      const std::shared_ptr<IObserver> self = SharedSelf();
      observable.AddCallable(new Callable<TObserver, TMessage>(self, method));
    }
  };
} // namespace VelkoraKrale
