// Tests of the dispatch of requests to the handler of their method.
#include "ChunkedRestCompatibility.h"
#include "ProcessHost.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace VelkoraPlugins;
using Internals::NullChunkedRestCallback;
using Internals::NullRestCallback;

namespace
{
  // What the handlers saw, reset by the fixture.
  struct Trace
  {
    // Stays empty when no recording handler ran, which is how the 405 test shows that the
    // dispatcher answered by itself.
    std::string handler;
    std::string url;
    std::vector<std::string> chunks;
    // Null until Execute runs, so a non-null value proves both that the reader was executed and
    // that it was given an output.
    VelkoraPluginRestOutput* executedWith = nullptr;
    // Goes up in the constructor and down in the destructor. With readersCreated at 1, a value of
    // 0 after a call means that the dispatcher destroyed the reader it got from the factory.
    int readersAlive = 0;
    int readersCreated = 0;
  };

  Trace trace_;
  // Makes the reader's Execute throw, to follow an exception raised after the reader already
  // exists.
  bool failInExecute_ = false;

  class RecordingReader : public IChunkedRequestReader
  {
  public:
    RecordingReader()
    {
      trace_.readersAlive++;
      trace_.readersCreated++;
    }

    ~RecordingReader() override { trace_.readersAlive--; }

    void AddChunk(const void* data, uint32_t size) override
    {
      // A null pointer is recorded as an empty chunk, so an empty body still adds an entry that
      // the tests can count.
      trace_.chunks.push_back(data == nullptr ? std::string()
                                              : std::string(static_cast<const char*>(data), size));
    }

    void Execute(VelkoraPluginRestOutput* output) override
    {
      trace_.executedWith = output;
      if (failInExecute_)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadRequest);
      }
    }
  };

  void GetHandler(VelkoraPluginRestOutput*, const char* url, const VelkoraPluginHttpRequest*)
  {
    trace_.handler = "GET";
    trace_.url = url;
  }

  void DeleteHandler(VelkoraPluginRestOutput*, const char* url, const VelkoraPluginHttpRequest*)
  {
    trace_.handler = "DELETE";
    trace_.url = url;
  }

  // Throws an exception that is not a VelkoraException, so it has no error code of its own for the
  // dispatcher to return.
  void FailingGetHandler(VelkoraPluginRestOutput*, const char*, const VelkoraPluginHttpRequest*)
  {
    throw std::logic_error("foreign");
  }

  // The new reader is returned as a raw pointer that nobody here deletes: the dispatcher takes
  // ownership, and readersAlive checks that it does.
  IChunkedRequestReader* PostFactory(const char* url, const VelkoraPluginHttpRequest*)
  {
    trace_.handler = "POST";
    trace_.url = url;
    return new RecordingReader;
  }

  IChunkedRequestReader* PutFactory(const char* url, const VelkoraPluginHttpRequest*)
  {
    trace_.handler = "PUT";
    trace_.url = url;
    return new RecordingReader;
  }

  // Gives no reader for a request, which the dispatcher must report as a failure instead of
  // calling through the null pointer.
  IChunkedRequestReader* NoReaderFactory(const char*, const VelkoraPluginHttpRequest*)
  {
    return nullptr;
  }

  // The trace and the failure switch are globals that outlive a test, so SetUp resets both. It
  // does not reset handlers_: a test that dispatches has to assign it first.
  class ChunkedRestCompatibilityTest : public ::testing::Test
  {
  protected:
    Testing::FakeHost* host_ = nullptr;

    void SetUp() override
    {
      host_ = &Testing::GetProcessHost();
      trace_ = Trace();
      failInExecute_ = false;
    }
  };

  // Calls the dispatcher the way a registered callback would, on a request the fake host built.
  struct Handlers
  {
    // The order get, post, del, put is that of the dispatcher's parameters and of the braced lists
    // in the tests. As get and del share a type, and so do post and put, exchanging two of them
    // would still compile.
    RestCallback get;
    ChunkedRestCallback post;
    RestCallback del;
    ChunkedRestCallback put;
  };

  // Kept at namespace scope because the callback signature of Dispatch has no parameter through
  // which a test could pass its handlers.
  Handlers handlers_;

  VelkoraPluginErrorCode Dispatch(VelkoraPluginRestOutput* output, const char* url,
                                  const VelkoraPluginHttpRequest* request)
  {
    return Internals::ChunkedRestCompatibility(output, url, request, handlers_.get, handlers_.post,
                                               handlers_.del, handlers_.put);
  }

  struct AllowedCase
  {
    Handlers handlers;
    const char* allowed;
  };
} // namespace

TEST_F(ChunkedRestCompatibilityTest, AllowedMethodsFollowTheFixedOrder)
{
  // A method is listed when its handler is not the null one, and commas stand only between listed
  // names: with POST and PUT set the text is "POST,PUT", and with no handler at all it is empty.
  const AllowedCase cases[] = {
      {{GetHandler, PostFactory, DeleteHandler, PutFactory}, "GET,POST,DELETE,PUT"},
      {{GetHandler, NullChunkedRestCallback, NullRestCallback, NullChunkedRestCallback}, "GET"},
      {{NullRestCallback, PostFactory, NullRestCallback, PutFactory}, "POST,PUT"},
      {{NullRestCallback, NullChunkedRestCallback, DeleteHandler, NullChunkedRestCallback},
       "DELETE"},
      {{GetHandler, NullChunkedRestCallback, DeleteHandler, PutFactory}, "GET,DELETE,PUT"},
      {{NullRestCallback, NullChunkedRestCallback, NullRestCallback, NullChunkedRestCallback}, ""},
  };

  for (const AllowedCase& c : cases)
  {
    SCOPED_TRACE(c.allowed);
    EXPECT_EQ(c.allowed, Internals::GetAllowedMethods(c.handlers.get, c.handlers.post,
                                                      c.handlers.del, c.handlers.put));
  }
}

TEST_F(ChunkedRestCompatibilityTest, EachMethodReachesItsOwnHandler)
{
  handlers_ = {GetHandler, PostFactory, DeleteHandler, PutFactory};

  Testing::RestReply reply = host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Get, "/g");
  EXPECT_EQ(0, reply.result);
  EXPECT_EQ("GET", trace_.handler);
  EXPECT_EQ("/g", trace_.url);

  reply = host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Delete, "/d");
  EXPECT_EQ(0, reply.result);
  EXPECT_EQ("DELETE", trace_.handler);
  EXPECT_EQ("/d", trace_.url);
  // The handlers send nothing themselves, so an empty call list shows that the dispatcher neither
  // answers nor logs on its own when a handler exists.
  EXPECT_TRUE(host_->GetCalls().empty());
}

TEST_F(ChunkedRestCompatibilityTest, PostAndPutBodiesArriveAsOneChunkThenExecuteOnce)
{
  handlers_ = {GetHandler, PostFactory, DeleteHandler, PutFactory};

  for (VelkoraPluginHttpMethod method : {VelkoraPluginHttpMethod_Post, VelkoraPluginHttpMethod_Put})
  {
    SCOPED_TRACE(method);
    // SetUp runs once per test, not per round. Without this reset the PUT round would find two
    // chunks and two created readers.
    trace_ = Trace();
    // The length is explicit because the text holds a NUL: 6 characters before it, the NUL itself
    // and 10 after it make 17. Built from the literal alone, the string would end after "a body".
    const std::string body("a body\0with a NUL", 17);
    Testing::RestReply reply = host_->CallRestCallback(Dispatch, method, "/p", body);
    EXPECT_EQ(0, reply.result);
    EXPECT_EQ(method == VelkoraPluginHttpMethod_Post ? "POST" : "PUT", trace_.handler);
    ASSERT_EQ(1u, trace_.chunks.size());
    EXPECT_EQ(body, trace_.chunks[0]);
    EXPECT_NE(nullptr, trace_.executedWith);
    EXPECT_EQ(1, trace_.readersCreated);
    EXPECT_EQ(0, trace_.readersAlive);
  }
}

TEST_F(ChunkedRestCompatibilityTest, AnEmptyBodyIsStillOneChunk)
{
  handlers_ = {NullRestCallback, PostFactory, NullRestCallback, NullChunkedRestCallback};
  EXPECT_EQ(0, host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Post, "/p").result);
  ASSERT_EQ(1u, trace_.chunks.size());
  EXPECT_EQ("", trace_.chunks[0]);
}

TEST_F(ChunkedRestCompatibilityTest, MethodsWithoutHandlerAnswer405WithTheAllowedMethods)
{
  handlers_ = {GetHandler, NullChunkedRestCallback, NullRestCallback, NullChunkedRestCallback};

  for (VelkoraPluginHttpMethod method :
       {VelkoraPluginHttpMethod_Post, VelkoraPluginHttpMethod_Put, VelkoraPluginHttpMethod_Delete})
  {
    SCOPED_TRACE(method);
    trace_ = Trace();
    Testing::RestReply reply = host_->CallRestCallback(Dispatch, method, "/only-get", "body");
    // The refusal is an answer sent through a service, so the callback itself still succeeds with
    // 0.
    EXPECT_EQ(0, reply.result);
    ASSERT_EQ(1u, reply.answers.size());
    EXPECT_EQ(VelkoraPluginService_SendMethodNotAllowed, reply.answers[0].service);
    EXPECT_EQ("GET", reply.answers[0].allowedMethods);
    EXPECT_EQ("", trace_.handler);
    EXPECT_EQ(0, trace_.readersCreated);
  }

  // The opposite case: GET is the missing method, and the list starts at POST without a leading
  // comma.
  handlers_ = {NullRestCallback, PostFactory, DeleteHandler, NullChunkedRestCallback};
  Testing::RestReply reply = host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Get, "/x");
  ASSERT_EQ(1u, reply.answers.size());
  EXPECT_EQ("POST,DELETE", reply.answers[0].allowedMethods);
}

TEST_F(ChunkedRestCompatibilityTest, FailuresBecomeTheCallbackResult)
{
  handlers_ = {GetHandler, PostFactory, DeleteHandler, PutFactory};
  // The cast makes a value that matches no method, so even with all four handlers set none can be
  // chosen. This gives -1 and not a 405.
  EXPECT_EQ(-1,
            host_->CallRestCallback(Dispatch, static_cast<VelkoraPluginHttpMethod>(9), "/u").result)
      << "an unknown method is an internal error";

  // A foreign exception and a missing reader both end as 1, the general plug-in error, because
  // neither brings a code of its own.
  handlers_ = {FailingGetHandler, NoReaderFactory, DeleteHandler, NoReaderFactory};
  EXPECT_EQ(1, host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Get, "/g").result);
  EXPECT_EQ(1, host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Post, "/p").result)
      << "a factory without reader";
  EXPECT_EQ(1, host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Put, "/p").result);

  handlers_ = {GetHandler, PostFactory, DeleteHandler, PutFactory};
  failInExecute_ = true;
  // A VelkoraException keeps its code on the way out, unlike the std::logic_error above, which
  // became 1.
  EXPECT_EQ(Velkora::ErrorCode_BadRequest,
            host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Post, "/p").result);
  EXPECT_EQ(0, trace_.readersAlive) << "a failing reader is still destroyed";

  // Called directly, without the fake host, to pass a null output and a null request. The failure
  // must come back as a code, not as an exception.
  EXPECT_EQ(Velkora::ErrorCode_NullPointer, Dispatch(nullptr, "/n", nullptr));
}

TEST_F(ChunkedRestCompatibilityTest, AFailing405AnswerIsReported)
{
  // The host is told to fail the 405 service itself. Its code 9 must reach the caller unchanged,
  // as otherwise a request that got no answer would look handled.
  host_->SetResult(VelkoraPluginService_SendMethodNotAllowed, 9);
  handlers_ = {GetHandler, NullChunkedRestCallback, NullRestCallback, NullChunkedRestCallback};
  EXPECT_EQ(9, host_->CallRestCallback(Dispatch, VelkoraPluginHttpMethod_Post, "/p").result);
}
