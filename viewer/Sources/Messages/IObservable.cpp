// Registration and delivery of messages: the rules every emitter of the viewer follows.
#include "Messages/IObservable.h"

#include "KraleException.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <exception>
#include <memory>

namespace VelkoraKrale
{
  IObservable::~IObservable()
  {
    for (CallablesByType::iterator it = callables_.begin(); it != callables_.end(); ++it)
    {
      for (ICallable* callable : it->second)
      {
        delete callable;
      }
    }
  }

  void IObservable::AddCallable(ICallable* callable)
  {
    if (callable == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }

    // Ownership is taken at once: should the map or the set fail to grow, the callable is
    // deleted here rather than left to nobody.
    std::unique_ptr<ICallable> owned(callable);
    callables_[callable->GetMessageType()].insert(callable);
    owned.release();
  }

  // A failing handler must neither stop the others nor reach the emitter.
  static void InvokeGuarded(ICallable& callable, const IMessage& message)
  {
    try
    {
      callable.Invoke(message);
    }
    catch (Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "Exception on callable: " << e.What();
    }
    catch (KraleException& e)
    {
      LOG(ERROR) << "Exception on callable: " << e.What();
    }
    catch (std::exception& e)
    {
      LOG(ERROR) << "C++ exception on callable: " << e.what();
    }
    catch (...)
    {
      LOG(ERROR) << "Native exception on callable";
    }
  }

  void IObservable::EmitMessageInternal(const IObserver* receiver, const IMessage& message)
  {
    CallablesByType::const_iterator found = callables_.find(message.GetTypeKey());
    if (found == callables_.end())
    {
      return;
    }

    // A handler may register new callables on this observable while we iterate; inserting into
    // a std::set keeps the iterators valid.
    for (ICallable* callable : found->second)
    {
      std::shared_ptr<IObserver> observer = callable->GetTarget().lock();
      if (observer && (receiver == nullptr || observer.get() == receiver))
      {
        InvokeGuarded(*callable, message);
      }
    }
  }

  void IObservable::Broadcast(const IMessage& message)
  {
    EmitMessageInternal(nullptr, message);
  }

  void IObservable::SendTo(const std::weak_ptr<IObserver>& receiver, const IMessage& message)
  {
    std::shared_ptr<IObserver> locked = receiver.lock();
    if (locked)
    {
      EmitMessageInternal(locked.get(), message);
    }
  }
} // namespace VelkoraKrale
