// The handler `method` of an observer, called for messages of type TMessage.
#pragma once

#include "Messages/ICallable.h"

namespace VelkoraKrale
{
  template <typename TObserver, typename TMessage>
  class Callable : public ICallable
  {
  public:
    typedef void (TObserver::*MemberMethod)(const TMessage&);

  private:
    std::weak_ptr<IObserver> observer_;
    MemberMethod method_;

  public:
    Callable(const std::shared_ptr<IObserver>& observer, MemberMethod method)
        : observer_(observer), method_(method)
    {
    }

    // Throws std::bad_weak_ptr if the observer is gone and std::bad_cast on a type mismatch;
    // the delivery loop contains both.
    void Invoke(const IMessage& message) override
    {
      std::shared_ptr<IObserver> locked(observer_);
      TObserver& observer = dynamic_cast<TObserver&>(*locked);
      (observer.*method_)(dynamic_cast<const TMessage&>(message));
    }

    const MessageTypeKey& GetMessageType() const override { return TMessage::GetStaticTypeKey(); }

    std::weak_ptr<IObserver> GetTarget() const override { return observer_; }
  };
} // namespace VelkoraKrale
