// Delivery rules of the viewer's publish/subscribe core.
#include "Messages/ObserverBase.h"
#include "Messages/OriginMessage.h"

#include "KraleException.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

using namespace VelkoraKrale;

namespace
{
  // Adds nothing to IObservable; the tests use it as the origin of both messages and call its
  // Broadcast, SendTo and AddCallable directly.
  class Emitter : public IObservable
  {
  };

  // The file and line passed here are the same pair a MessageTypeKey is built from, so the two
  // declarations must stay on separate lines to get distinct keys.
  KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, PingMessage, Emitter);
  KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, PongMessage, Emitter);

  // Counts deliveries per message type. Instances live in a shared_ptr because Subscribe needs a
  // shared pointer to the observer.
  class Recorder : public ObserverBase<Recorder>
  {
  public:
    int pings = 0;
    int pongs = 0;
    // Not owned and only compared by address, so it must not be dereferenced once the emitter is
    // gone.
    const Emitter* lastSource = nullptr;

    void OnPing(const PingMessage& message)
    {
      pings++;
      lastSource = &message.GetSource();
    }

    void OnPong(const PongMessage&) { pongs++; }
  };

  // Handlers that fail in every way the delivery loop must contain.
  class Thrower : public ObserverBase<Thrower>
  {
  public:
    // Selects what OnPing throws; it must be set before the broadcast.
    int kind = 0;

    void OnPing(const PingMessage&)
    {
      switch (kind)
      {
      case 0:
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      case 1:
        throw KraleException(KraleErrorCode_NotImplemented);
      case 2:
        throw std::runtime_error("boom");
      default:
        // An int shares no base class with the exceptions above, so only a catch-all handler can
        // contain it.
        throw 42;
      }
    }
  };

  // While a constructor runs, no shared_ptr owns the object yet, so Subscribe cannot obtain the
  // pointer it needs and has to fail.
  class SubscribesInConstructor : public ObserverBase<SubscribesInConstructor>
  {
  public:
    explicit SubscribesInConstructor(Emitter& emitter)
    {
      Subscribe<PingMessage>(emitter, &SubscribesInConstructor::OnPing);
    }

    void OnPing(const PingMessage&) {}
  };

  class MessagingTest : public ::testing::Test
  {
  protected:
    // Receives errors, warnings and infos alike, so an empty string means that nothing was logged
    // at any of these levels.
    std::stringstream log_;

    void SetUp() override
    {
      Velkora::Logging::Initialize();
      Velkora::Logging::SetErrorWarnInfoLoggingStreams(log_, log_, log_);
    }

    // Runs before the fixture's members are destroyed, so logging is shut down while log_ still
    // exists.
    void TearDown() override { Velkora::Logging::Finalize(); }
  };
} // namespace

TEST_F(MessagingTest, TypeKeysAreStablePerTypeAndDistinctAcrossTypes)
{
  Emitter emitter;
  EXPECT_EQ(PingMessage::GetStaticTypeKey(), PingMessage(emitter).GetTypeKey());
  EXPECT_NE(PingMessage::GetStaticTypeKey(), PongMessage::GetStaticTypeKey());
  // Compares addresses: each call must return the same key object, not an equal copy.
  EXPECT_EQ(&PingMessage::GetStaticTypeKey(), &PingMessage::GetStaticTypeKey());

  // Ordered by line first, then by file text.
  EXPECT_TRUE(MessageTypeKey("b", 1) < MessageTypeKey("a", 2));
  EXPECT_TRUE(MessageTypeKey("a", 2) < MessageTypeKey("b", 2));
  // A key is not less than itself, as an ordered container requires of its comparison.
  EXPECT_FALSE(MessageTypeKey("a", 2) < MessageTypeKey("a", 2));
}

TEST_F(MessagingTest, BroadcastReachesOnlyHandlersOfTheExactType)
{
  Emitter emitter;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  recorder->Subscribe<PingMessage>(emitter, &Recorder::OnPing);

  emitter.Broadcast(PongMessage(emitter)); // no registration for this type: dropped
  EXPECT_EQ(0, recorder->pings);

  emitter.Broadcast(PingMessage(emitter));
  EXPECT_EQ(1, recorder->pings);
  EXPECT_EQ(&emitter, recorder->lastSource);
}

// Registrations are not merged: the same observer, handler and type added twice give two calls per
// broadcast.
TEST_F(MessagingTest, TwoRegistrationsOfOneHandlerBothRun)
{
  Emitter emitter;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  recorder->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  recorder->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  emitter.Broadcast(PingMessage(emitter));
  EXPECT_EQ(2, recorder->pings);
}

TEST_F(MessagingTest, DestroyedObserversAreSkippedSilently)
{
  Emitter emitter;
  std::shared_ptr<Recorder> survivor = std::make_shared<Recorder>();
  {
    std::shared_ptr<Recorder> gone = std::make_shared<Recorder>();
    gone->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  }
  // Subscribed after the dead observer's registration, so the emitter holds a stale entry ahead of
  // the live one when it broadcasts.
  survivor->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  emitter.Broadcast(PingMessage(emitter));
  EXPECT_EQ(1, survivor->pings);
  // A vanished observer is a normal case, not an error, so not even an info line may appear.
  EXPECT_EQ("", log_.str());
}

TEST_F(MessagingTest, SendToDeliversToOneReceiverOnly)
{
  Emitter emitter;
  std::shared_ptr<Recorder> a = std::make_shared<Recorder>();
  std::shared_ptr<Recorder> b = std::make_shared<Recorder>();
  a->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  b->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
  b->Subscribe<PongMessage>(emitter, &Recorder::OnPong);

  emitter.SendTo(a, PingMessage(emitter));
  EXPECT_EQ(1, a->pings);
  EXPECT_EQ(0, b->pings);

  // Only b is registered for PongMessage. The message must be dropped because the receiver is a,
  // not passed on to b.
  emitter.SendTo(a, PongMessage(emitter)); // a observes other types only
  EXPECT_EQ(0, a->pongs);
  EXPECT_EQ(0, b->pongs);

  std::weak_ptr<IObserver> expired;
  {
    std::shared_ptr<Recorder> temporary = std::make_shared<Recorder>();
    temporary->Subscribe<PingMessage>(emitter, &Recorder::OnPing);
    expired = temporary;
  }
  // An expired receiver must neither throw nor fall back to the other observers, so both counters
  // keep their earlier values.
  emitter.SendTo(expired, PingMessage(emitter));
  EXPECT_EQ(1, a->pings);
  EXPECT_EQ(0, b->pings);
}

TEST_F(MessagingTest, FailingHandlersNeitherStopOthersNorReachTheEmitter)
{
  struct Case
  {
    // Copied into Thrower::kind; 3 has no case of its own there and reaches the default branch.
    int kind;
    const char* logged;
  };
  const Case cases[] = {
      {0, "Exception on callable: Bad file format"},
      {1, "Exception on callable: NotImplemented"},
      {2, "exception on callable: boom"},
      {3, "Native exception on callable"},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.kind);
    // Emptied for each case, so text logged by an earlier exception cannot satisfy the search
    // below.
    log_.str("");
    Emitter emitter;
    std::shared_ptr<Thrower> thrower = std::make_shared<Thrower>();
    thrower->kind = c.kind;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    thrower->Subscribe<PingMessage>(emitter, &Thrower::OnPing);
    recorder->Subscribe<PingMessage>(emitter, &Recorder::OnPing);

    EXPECT_NO_THROW(emitter.Broadcast(PingMessage(emitter)));
    EXPECT_EQ(1, recorder->pings);
    // A substring search, so whatever the logger puts before or after the text does not matter.
    EXPECT_NE(std::string::npos, log_.str().find(c.logged)) << log_.str();
  }
}

TEST_F(MessagingTest, HandlersMayEmitAndSubscribeDuringDelivery)
{
  struct Relay : public ObserverBase<Relay>
  {
    Emitter* emitter = nullptr;
    std::shared_ptr<Recorder> late;

    void OnPing(const PingMessage&)
    {
      // Adds a registration for the very type being delivered, so the emitter's callables change
      // while its delivery is in progress. Whether late already gets this message is left open:
      // its counter is not checked.
      late->Subscribe<PingMessage>(*emitter, &Recorder::OnPing);
      emitter->Broadcast(PongMessage(*emitter));
    }
  };

  Emitter emitter;
  std::shared_ptr<Relay> relay = std::make_shared<Relay>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  relay->emitter = &emitter;
  relay->late = std::make_shared<Recorder>();
  relay->Subscribe<PingMessage>(emitter, &Relay::OnPing);
  recorder->Subscribe<PongMessage>(emitter, &Recorder::OnPong);

  emitter.Broadcast(PingMessage(emitter));
  EXPECT_EQ(1, recorder->pongs); // delivered at once, inside the outer delivery
}

TEST_F(MessagingTest, RegistrationFromAConstructorIsRefused)
{
  Emitter emitter;
  try
  {
    // The exception leaves the constructor, so no object is ever returned; reaching FAIL would
    // mean that the registration was accepted.
    std::make_shared<SubscribesInConstructor>(emitter);
    FAIL();
  }
  catch (Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_InternalError, e.GetErrorCode());
    EXPECT_STREQ("Cannot get a shared pointer to an observer from its constructor, or the observer "
                 "is not created as a shared pointer",
                 e.GetDetails());
  }
}

TEST_F(MessagingTest, InvokeChecksTheObserverAndTheMessageType)
{
  Emitter emitter;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  // Used without any emitter, to test the callable alone. It refers to the recorder weakly, which
  // the reset further down relies on.
  Callable<Recorder, PingMessage> callable(recorder, &Recorder::OnPing);
  EXPECT_EQ(PingMessage::GetStaticTypeKey(), callable.GetMessageType());
  EXPECT_EQ(recorder, callable.GetTarget().lock());

  callable.Invoke(PingMessage(emitter));
  EXPECT_EQ(1, recorder->pings);
  // A callable bound to PingMessage must reject another type with an exception, not reinterpret
  // the object.
  EXPECT_THROW(callable.Invoke(PongMessage(emitter)), std::bad_cast);

  // Drops the last strong reference, so the next Invoke finds an expired observer and throws
  // instead of calling the handler.
  recorder.reset();
  EXPECT_THROW(callable.Invoke(PingMessage(emitter)), std::bad_weak_ptr);
}

TEST_F(MessagingTest, TheObservableDeletesItsCallables)
{
  // Counts its own destructions, whatever its observer became.
  class CountedCallable : public Callable<Recorder, PingMessage>
  {
  private:
    // Refers to a counter of the test, which must outlive the emitter because the destructor
    // writes to it.
    int& deleted_;

  public:
    CountedCallable(const std::shared_ptr<Recorder>& recorder, int& deleted)
        : Callable(recorder, &Recorder::OnPing), deleted_(deleted)
    {
    }

    ~CountedCallable() override { deleted_++; }
  };

  int deleted = 0;
  std::shared_ptr<Recorder> alive = std::make_shared<Recorder>();
  {
    Emitter emitter;
    std::shared_ptr<Recorder> gone = std::make_shared<Recorder>();
    // The emitter takes ownership of the raw pointer; the test must not delete it.
    emitter.AddCallable(new CountedCallable(alive, deleted));
    emitter.AddCallable(new CountedCallable(alive, deleted));
    emitter.AddCallable(new CountedCallable(gone, deleted));
    gone.reset();
    emitter.Broadcast(PingMessage(emitter));
    EXPECT_EQ(2, alive->pings);
    // Broadcasting skips the callable whose observer is gone but does not delete it. All three
    // live until the emitter's destructor, hence 0 here and 3 after the block.
    EXPECT_EQ(0, deleted);
  }
  EXPECT_EQ(3, deleted);
}

TEST_F(MessagingTest, NullCallableIsRefused)
{
  Emitter emitter;
  try
  {
    emitter.AddCallable(nullptr);
    FAIL();
  }
  catch (Velkora::VelkoraException& e)
  {
    EXPECT_EQ(Velkora::ErrorCode_NullPointer, e.GetErrorCode());
  }
}
