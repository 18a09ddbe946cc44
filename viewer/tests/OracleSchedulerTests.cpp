// The scheduler's rules through a fake oracle that answers on demand: priority bands, limits,
// borrowing, order, cancelling, the relay of every kind of answer, and failures to start.
#include "support/FakeOracle.h"
#include "support/TestLoadersContext.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Oracle/SleepOracleCommand.h"

#include "Images/Image.h"
#include "Images/ImageProcessing.h"
#include "Images/tests/ImageTestEncoders.h"
#include "Toolbox/Toolbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace VelkoraKrale;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Carries no data: only its address and type matter.
  class Tag : public Velkora::IDynamicObject
  {
  };

  // A loader: records what reaches it, with the number of commands running at that moment.
  class Issuer : public ObserverBase<Issuer>
  {
  public:
    // Not owned. Record() dereferences it, so it must be set before the first answer arrives and
    // the context must outlive the deliveries.
    TestLoadersContext* context = nullptr;
    // This vector and the two after it grow together in Record(), so the same index in all three
    // describes one answer.
    std::vector<std::string> received;
    // Kept for comparing addresses with the commands that were scheduled; the tests never read
    // through these pointers.
    std::vector<const IOracleCommand*> commands;
    std::vector<size_t> runningWhenReceived;
    // Stays at Success until an exception message comes in, then holds the code of the latest one.
    Velkora::ErrorCode lastError = Velkora::ErrorCode_Success;

    void Record(const std::string& what, const IOracleCommand& command)
    {
      received.push_back(what);
      commands.push_back(&command);
      // Taken during the delivery itself, which makes it possible to check whether a freed slot
      // was filled again before the issuer was told.
      runningWhenReceived.push_back(context->GetOracle().GetRunningCount());
    }

    void OnRest(const VelkoraRestApiCommand::SuccessMessage& m)
    {
      // The leading word names the kind of answer, so the single list received shows the order
      // across all kinds.
      Record("rest " + m.GetAnswer(), m.GetSource());
    }

    void OnImage(const GetVelkoraImageCommand::SuccessMessage& m)
    {
      // The width can be read only from a decoded image, so "image 8" shows that the answer was
      // really decoded and not just passed on.
      Record("image " + std::to_string(m.GetImage().GetWidth()), m.GetSource());
    }

    void OnJpeg(const GetVelkoraWebViewerJpegCommand::SuccessMessage& m)
    {
      Record("jpeg " + std::to_string(m.GetImage().GetWidth()), m.GetSource());
    }

    void OnHttp(const HttpCommand::SuccessMessage& m)
    {
      Record("http " + m.GetAnswer(), m.GetSource());
    }

    void OnFile(const ReadFileCommand::SuccessMessage& m)
    {
      Record("file " + m.GetContent(), m.GetSource());
    }

    void OnException(const OracleCommandExceptionMessage& m)
    {
      lastError = m.GetException().GetErrorCode();
      Record("exception", m.GetSource());
    }

    // Sets the context before the first subscription, so no handler can run with a null one. It
    // subscribes to the five success messages and the exception message; an answer of a type left
    // out here would go unrecorded.
    static std::shared_ptr<Issuer> Create(TestLoadersContext& context)
    {
      std::shared_ptr<Issuer> issuer(new Issuer);
      issuer->context = &context;
      IObservable& o = context.GetAnswerObservable();
      issuer->Subscribe<VelkoraRestApiCommand::SuccessMessage>(o, &Issuer::OnRest);
      issuer->Subscribe<GetVelkoraImageCommand::SuccessMessage>(o, &Issuer::OnImage);
      issuer->Subscribe<GetVelkoraWebViewerJpegCommand::SuccessMessage>(o, &Issuer::OnJpeg);
      issuer->Subscribe<HttpCommand::SuccessMessage>(o, &Issuer::OnHttp);
      issuer->Subscribe<ReadFileCommand::SuccessMessage>(o, &Issuer::OnFile);
      issuer->Subscribe<OracleCommandExceptionMessage>(o, &Issuer::OnException);
      return issuer;
    }
  };

  // Returns a raw pointer because Schedule() takes the command over; a caller that doesn't
  // schedule it has to delete it.
  VelkoraRestApiCommand* Rest(const std::string& uri)
  {
    VelkoraRestApiCommand* command = new VelkoraRestApiCommand;
    command->SetUri(uri);
    return command;
  }

  class OracleSchedulerTest : public Velkora::TestSupport::LogCaptureTest
  {
  protected:
    // Must stay declared before issuer_: members are initialised in this order and Create() uses
    // the context. Destruction runs the other way round, so the fixture lets go of its issuer
    // first.
    TestLoadersContext context_;
    std::shared_ptr<Issuer> issuer_ = Issuer::Create(context_);

    // A null issuer stands for the fixture's own. The lock is held for this one call and released
    // on return.
    void Schedule(int priority, const std::string& uri,
                  const std::shared_ptr<Issuer>& issuer = nullptr)
    {
      std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
      lock->Schedule(issuer ? issuer : issuer_, priority, Rest(uri));
    }

    FakeOracle& Oracle() { return context_.GetOracle(); }

    OracleScheduler& Scheduler() { return context_.GetScheduler(); }

    // The const_cast is there because GetOracle() is not const. The reference cast throws
    // std::bad_cast if the running command is not a REST one, so use it only where Rest() commands
    // are running.
    std::string RunningUri(size_t index) const
    {
      return dynamic_cast<const VelkoraRestApiCommand&>(
                 const_cast<TestLoadersContext&>(context_).GetOracle().GetRunning(index))
          .GetUri();
    }

    // Looks the command up by URI because indices shift when an answered command leaves the
    // running list. The URI also serves as the answer text, so the issuer records "rest /s0" for
    // "/s0".
    void Answer(const std::string& uri) { Oracle().Succeed(Oracle().FindRunning(uri), uri); }
  };
} // namespace

TEST_F(OracleSchedulerTest, PriorityBands)
{
  // The values sit on both sides of the two borders: -1 against 0, and 99 against 100.
  const struct
  {
    int priority;
    OracleScheduler::Priority band;
  } cases[] = {
      {-1, OracleScheduler::Priority_High},    {-100, OracleScheduler::Priority_High},
      {0, OracleScheduler::Priority_Standard}, {99, OracleScheduler::Priority_Standard},
      {100, OracleScheduler::Priority_Low},    {1000, OracleScheduler::Priority_Low},
  };
  for (const auto& c : cases)
  {
    // With every limit 0 but the low one taken, nothing else starts: the command stays queued.
    TestLoadersContext context(0, 0, 1);
    std::shared_ptr<Issuer> issuer = Issuer::Create(context);
    std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
    // Takes the single slot and leaves the queue. For the low band the count below is therefore 1,
    // for "/x", and not 2.
    lock->Schedule(issuer, 1000, Rest("/blocker"));
    lock->Schedule(issuer, c.priority, Rest("/x"));
    EXPECT_EQ(1u, context.GetScheduler().GetQueueSize(c.band)) << c.priority;
  }

  // Each band runs on its own kind of slot when that one is free.
  Schedule(-1, "/high");
  Schedule(99, "/standard");
  Schedule(100, "/low");
  // One command in each band, and each of the three counters shows 1, so none had to borrow.
  EXPECT_EQ(3u, Oracle().GetRunningCount());
  EXPECT_EQ(1u, Scheduler().GetActiveCommands(OracleScheduler::Priority_High));
  EXPECT_EQ(1u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Standard));
  EXPECT_EQ(1u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Low));
}

TEST_F(OracleSchedulerTest, HighPriorityBorrowsOtherSlots)
{
  // "/a" takes the one high slot, so "/b" has to borrow a standard one, next to "/c".
  Schedule(-100, "/a");
  Schedule(-100, "/b");
  Schedule(50, "/c");
  EXPECT_EQ(3u, Oracle().GetRunningCount());
  // The counters go by the slot in use, not by the priority of the command: "/b" is high work but
  // counts as standard here.
  EXPECT_EQ(2u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Standard));

  // High work takes every slot there is, six in all with the viewer's limits.
  for (int i = 0; i < 5; i++)
  {
    Schedule(-100, "/more" + std::to_string(i));
  }
  // Eight commands were scheduled in all. Six run, on one high, four standard and one low slot,
  // and the other two wait in the high queue.
  EXPECT_EQ(6u, Oracle().GetRunningCount());
  EXPECT_EQ(2u, Scheduler().GetQueueSize(OracleScheduler::Priority_High));
  EXPECT_EQ(1u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Low));
}

TEST_F(OracleSchedulerTest, StandardBorrowsTheLowSlotAndLowNeverBorrows)
{
  // Standard work can use its four slots and the low one, so five of the seven start. The high
  // slot stays free although two commands wait.
  for (int i = 0; i < 7; i++)
  {
    Schedule(10, "/s" + std::to_string(i));
  }
  EXPECT_EQ(5u, Oracle().GetRunningCount());
  EXPECT_EQ(2u, Scheduler().GetQueueSize(OracleScheduler::Priority_Standard));

  // Each answer starts one more, before the issuer hears of it.
  Answer("/s0");
  EXPECT_EQ(5u, Oracle().GetRunningCount());
  // Five at the moment of delivery means that "/s5" had already taken the slot of "/s0". Had the
  // issuer been told first, it would have seen four.
  EXPECT_EQ(5u, issuer_->runningWhenReceived.back());
  Answer("/s1");
  EXPECT_EQ(5u, Oracle().GetRunningCount());
  // The two waiting commands started on the first two answers, so this third one finds an empty
  // queue and the count drops to four.
  Answer("/s2");
  EXPECT_EQ(4u, Oracle().GetRunningCount());

  // The low slot is in use by standard work: low work waits for it, never for the free
  // standard slots.
  Schedule(200, "/low");
  EXPECT_EQ(1u, Scheduler().GetQueueSize(OracleScheduler::Priority_Low));
  // The index is looked up afresh each time, as the list shrinks from the front. These four
  // answers finish the standard commands, one of which holds the low slot; once that is free
  // "/low" starts, and it is the only one left at the end.
  Answer(RunningUri(0));
  Answer(RunningUri(0));
  Answer(RunningUri(0));
  Answer(RunningUri(0));
  EXPECT_EQ("/low", RunningUri(0));
}

TEST_F(OracleSchedulerTest, OrderWithinAndAcrossPriorities)
{
  // One slot of each kind makes the start order visible: after two busy commands everything
  // standard has to queue, while the high slot stays closed to it.
  TestLoadersContext context(1, 1, 1);
  std::shared_ptr<Issuer> issuer = Issuer::Create(context);
  std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
  lock->Schedule(issuer, 150, Rest("/busy")); // takes the only low slot
  lock->Schedule(issuer, 50, Rest("/busy2")); // takes the only standard slot
  lock->Schedule(issuer, 20, Rest("/first-20"));
  lock->Schedule(issuer, 30, Rest("/30"));
  lock->Schedule(issuer, 20, Rest("/second-20"));
  lock->Schedule(issuer, 5, Rest("/5"));

  std::vector<std::string> started;
  FakeOracle& oracle = context.GetOracle();
  // Index 0 is the command that has run longest, so the answers follow the order of starting.
  // Answering "/busy" frees the low slot and "/5" borrows it; "/busy2" then makes room for
  // "/first-20". The loop ends when queue and running list are both empty.
  while (oracle.GetRunningCount() > 0)
  {
    // Copied before Succeed() takes the command out of the running list.
    const std::string uri =
        dynamic_cast<const VelkoraRestApiCommand&>(oracle.GetRunning(0)).GetUri();
    started.push_back(uri);
    oracle.Succeed(0, "");
  }
  // The lower number goes first even if it was scheduled last, as "/5" was. Equal numbers keep the
  // order of scheduling, which the two commands at 20 show.
  const std::vector<std::string> expected = {"/busy",     "/busy2",     "/5",
                                             "/first-20", "/second-20", "/30"};
  EXPECT_EQ(expected, started);
}

TEST_F(OracleSchedulerTest, RelayGivesTheIssuerItsOwnCommand)
{
  // The scheduler owns the command after Schedule(), but the raw pointer is kept so that its
  // address can be compared with the source of the answer.
  VelkoraRestApiCommand* command = Rest("/tags");
  command->AttachPayload(new Tag);
  const Velkora::IDynamicObject* payload = &command->GetPayload();
  {
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(issuer_, 0, command);
  }

  // The oracle runs a copy, without the issuer's payload.
  ASSERT_EQ(1u, Oracle().GetRunningCount());
  // The oracle must not share the object: the original stays behind for the answer to refer to.
  EXPECT_NE(command, &Oracle().GetRunning(0));
  EXPECT_FALSE(dynamic_cast<const OracleScheduler::ReceiverPayload*>(payload) != nullptr);

  Oracle().Succeed(0, "{}", "Content-Type: application/json\r\n");
  ASSERT_EQ(1u, issuer_->received.size());
  EXPECT_EQ("rest {}", issuer_->received[0]);
  // The issuer gets the very object it scheduled, not the copy that ran, so anything it attached
  // can be found again when the answer arrives.
  EXPECT_EQ(command, issuer_->commands[0]);

  uint64_t scheduled, processed;
  std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
  // Fills both variables by reference. Relaying the answer is what moves the second counter, so
  // scheduled and processed agree once nothing is waiting or running.
  lock->GetCounters(scheduled, processed);
  EXPECT_EQ(1u, scheduled);
  EXPECT_EQ(1u, processed);
  EXPECT_EQ(&context_, &lock->GetOwner());
  EXPECT_EQ(&context_.GetAnswerObservable(), &lock->GetAnswerObservable());
}

TEST_F(OracleSchedulerTest, EveryKindOfAnswerIsRelayed)
{
  // One small image serves two answers: as a PNG for the image command and as a JPEG in base64 for
  // the web viewer command.
  Velkora::Image gray(Velkora::PixelFormat_Grayscale8, 8, 8);
  Velkora::SetImageValue(gray, 9);
  std::string jpegBase64;
  Velkora::Toolbox::EncodeBase64(jpegBase64, Velkora::ImageTestEncoders::EncodeJpeg(gray, 90));

  GetVelkoraImageCommand* image = new GetVelkoraImageCommand;
  GetVelkoraWebViewerJpegCommand* jpeg = new GetVelkoraWebViewerJpegCommand;
  HttpCommand* http = new HttpCommand;
  ReadFileCommand* file = new ReadFileCommand("/tmp/x");
  VelkoraRestApiCommand* missing = Rest("/missing");
  VelkoraRestApiCommand* rest = Rest("/rest");
  // Addresses in the order of scheduling, compared at the end with the sources the issuer
  // recorded.
  const std::vector<const IOracleCommand*> issued = {image, jpeg, http, file, missing, rest};
  {
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    lock->Schedule(issuer_, 0, image);
    lock->Schedule(issuer_, 0, jpeg);
    lock->Schedule(issuer_, 0, http);
    lock->Schedule(issuer_, 0, file);
    // The four commands at priority 0 fill the standard slots, so this one goes to the high slot
    // and the next to the low one. That is how all six can run at once.
    lock->Schedule(issuer_, -5, missing);
    lock->Schedule(issuer_, 300, rest);
  }
  ASSERT_EQ(6u, Oracle().GetRunningCount());

  // Each started at once, in the order of scheduling; answered in that order.
  Oracle().Succeed(0, Velkora::ImageTestEncoders::EncodePng(gray), "Content-Type: image/png");
  // The web viewer answer is JSON with the JPEG inside it as base64, so both layers have to be
  // undone before the issuer can record a width of 8.
  Oracle().Succeed(0, "{\"Velkora\":{\"PixelData\":\"" + jpegBase64 +
                          "\",\"Stretched\":false,\"Compression\":\"Jpeg\"}}");
  Oracle().Succeed(0, "page");
  Oracle().SucceedReadFile(0, "content");
  // A failed command leaves the running list like an answered one. It reaches the issuer as an
  // exception message with the code NetworkProtocol.
  Oracle().Fail(0);
  Oracle().Succeed(0, "[]");

  const std::vector<std::string> expected = {"image 8",      "jpeg 8",    "http page",
                                             "file content", "exception", "rest []"};
  EXPECT_EQ(expected, issuer_->received);
  EXPECT_EQ(Velkora::ErrorCode_NetworkProtocol, issuer_->lastError);
  EXPECT_EQ(issued, issuer_->commands);
  // The cast relies on the three bands being numbered from 0 to 2.
  for (unsigned int slot = 0; slot < 3; slot++)
  {
    EXPECT_EQ(0u, Scheduler().GetActiveCommands(static_cast<OracleScheduler::Priority>(slot)));
  }
  // The failed command counts as processed too.
  EXPECT_EQ(6u, Scheduler().GetTotalProcessed());
}

TEST_F(OracleSchedulerTest, AnswersGoToTheirIssuerOnly)
{
  // Both issuers subscribe to the same observable for the same message types, so the scheduler has
  // to address each answer to one receiver; a plain broadcast would reach both.
  std::shared_ptr<Issuer> other = Issuer::Create(context_);
  Schedule(0, "/mine");
  Schedule(0, "/theirs", other);
  Answer("/theirs");
  EXPECT_TRUE(issuer_->received.empty());
  EXPECT_EQ(1u, other->received.size());
}

TEST_F(OracleSchedulerTest, DeadIssuersAndCancelling)
{
  TestLoadersContext context(1, 1, 1);
  std::shared_ptr<Issuer> alive = Issuer::Create(context);
  std::shared_ptr<Issuer> doomed = Issuer::Create(context);
  std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
  lock->Schedule(alive, 0, Rest("/running"));
  // Borrows the low slot. With both usable slots taken, the next two commands have to wait.
  lock->Schedule(alive, 0, Rest("/running-low"));
  lock->Schedule(doomed, 0, Rest("/never"));
  lock->Schedule(alive, 0, Rest("/after"));
  // Drops the last strong reference while "/never" is still queued. The scheduler must not hold
  // the issuer by a strong reference, or it would stay alive and its command would run.
  doomed.reset();

  // The dead issuer's command is skipped without taking the slot.
  FakeOracle& oracle = context.GetOracle();
  oracle.Succeed(0, "");
  // "/running-low" and "/after". A dead issuer's command that used up the turn would leave just
  // one running here.
  ASSERT_EQ(2u, oracle.GetRunningCount());
  EXPECT_EQ("/after", dynamic_cast<const VelkoraRestApiCommand&>(oracle.GetRunning(1)).GetUri());

  // Cancelled commands never start; running ones are still answered.
  lock->Schedule(alive, 0, Rest("/cancelled"));
  lock->Schedule(alive, 150, Rest("/cancelled-low"));
  lock->CancelRequestsOf(alive);
  EXPECT_EQ(0u, context.GetScheduler().GetQueueSize(OracleScheduler::Priority_Standard));
  EXPECT_EQ(0u, context.GetScheduler().GetQueueSize(OracleScheduler::Priority_Low));
  oracle.Succeed(0, "");
  oracle.Succeed(0, "");
  // The answers to "/running", "/running-low" and "/after"; nothing arrives for the two cancelled
  // commands.
  EXPECT_EQ(3u, alive->received.size());
  EXPECT_EQ(0u, oracle.GetRunningCount());

  lock->Schedule(alive, 0, Rest("/a"));
  lock->Schedule(alive, 0, Rest("/b"));
  lock->Schedule(alive, 0, Rest("/c"));
  // Goes to the high slot, so "/a", "/b" and "/d" run and "/c" alone waits. Cancelling everything
  // empties the queues and leaves those three running.
  lock->Schedule(alive, -1, Rest("/d"));
  lock->CancelEverything();
  for (unsigned int band = 0; band < 3; band++)
  {
    EXPECT_EQ(0u,
              context.GetScheduler().GetQueueSize(static_cast<OracleScheduler::Priority>(band)));
  }
  EXPECT_EQ(3u, oracle.GetRunningCount());
}

TEST_F(OracleSchedulerTest, CancellingLeavesOtherIssuersAlone)
{
  // With a single slot, "/a0" runs while "/a1" and "/b1" wait in the same queue. Cancelling must
  // take out the first of these and keep the second, which then gets the slot.
  TestLoadersContext context(0, 0, 1);
  std::shared_ptr<Issuer> a = Issuer::Create(context);
  std::shared_ptr<Issuer> b = Issuer::Create(context);
  std::unique_ptr<ILoadersContext::ILock> lock(context.AcquireLocker());
  lock->Schedule(a, 0, Rest("/a0"));
  lock->Schedule(a, 0, Rest("/a1"));
  lock->Schedule(b, 0, Rest("/b1"));
  lock->CancelRequestsOf(a);
  context.GetOracle().Succeed(0, "");
  ASSERT_EQ(1u, context.GetOracle().GetRunningCount());
  EXPECT_EQ("/b1",
            dynamic_cast<const VelkoraRestApiCommand&>(context.GetOracle().GetRunning(0)).GetUri());
}

TEST_F(OracleSchedulerTest, CommandThatCannotStartFreesItsSlot)
{
  Oracle().SetRefuse(true);
  // Ten tries are twice the five slots open to standard work. If a refusal kept its slot, the
  // sixth command would be queued without raising and the check would fail.
  for (int i = 0; i < 10; i++)
  {
    EXPECT_EQ(Velkora::ErrorCode_NotImplemented, GetRaisedCode([&] { Schedule(0, "/refused"); }));
  }
  EXPECT_EQ(0u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Standard));
  EXPECT_EQ(0u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Low));

  // Had the slots been lost, nothing would start now.
  Oracle().SetRefuse(false);
  for (int i = 0; i < 5; i++)
  {
    Schedule(0, "/s" + std::to_string(i));
  }
  EXPECT_EQ(5u, Oracle().GetRunningCount());

  // Refused again while an answer is relayed: the answer still reaches its issuer, and the
  // error ends up in the log of the delivery.
  Schedule(0, "/queued");
  Oracle().SetRefuse(true);
  // The freed slot goes to "/queued" before the delivery, and that start is refused. The error
  // must not escape here or stop the relay.
  Answer("/s0");
  EXPECT_EQ(1u, issuer_->received.size());
  EXPECT_NE(std::string::npos, error_.str().find("Exception on callable: "));
  // Summed over both kinds because it doesn't matter which slot was freed: five were in use, one
  // was answered, and "/queued" must not hold one.
  EXPECT_EQ(4u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Standard) +
                    Scheduler().GetActiveCommands(OracleScheduler::Priority_Low));

  // An oracle that declines without raising frees the slot too.
  Oracle().SetRefuse(false);
  Oracle().SetAnswerFalse(true);
  Schedule(0, "/declined");
  // Schedule() returns normally this time, yet nothing new runs: a false answer from the oracle
  // ends the attempt without an exception.
  EXPECT_EQ(4u, Oracle().GetRunningCount());
  EXPECT_EQ(4u, Scheduler().GetActiveCommands(OracleScheduler::Priority_Standard) +
                    Scheduler().GetActiveCommands(OracleScheduler::Priority_Low));
}

TEST_F(OracleSchedulerTest, Refusals)
{
  IObservable observable;
  FakeOracle oracle(observable);
  // The low limit may not be 0: low work never borrows, so it could never start. The other two
  // limits may be, as the contexts built with (0, 0, 1) show.
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { OracleScheduler::Create(oracle, observable, oracle, 1, 4, 0); }));

  std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
  EXPECT_EQ(Velkora::ErrorCode_NullPointer,
            GetRaisedCode([&] { lock->Schedule(issuer_, 0, nullptr); }));
  uint64_t scheduled, processed;
  lock->GetCounters(scheduled, processed);
  // A refused null command must not be counted as scheduled.
  EXPECT_EQ(0u, scheduled);
}

TEST_F(OracleSchedulerTest, KeepAlive)
{
  // Watches the issuer without keeping it alive.
  std::weak_ptr<Issuer> watched;
  {
    std::shared_ptr<Issuer> loader = Issuer::Create(context_);
    watched = loader;
    std::unique_ptr<ILoadersContext::ILock> lock(context_.AcquireLocker());
    // When this scope ends the local reference and the lock are gone, so the context must hold a
    // strong reference of its own for the issuer to survive.
    lock->KeepAlive(loader);
  }
  EXPECT_FALSE(watched.expired());
}
