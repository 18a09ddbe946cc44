// Emscripten's fetch API and timers behind the oracle.
#include "Platforms/WebAssembly/WebAssemblyOracle.h"

#include "Oracle/OracleAnswerProcessor.h"
#include "Oracle/OracleFetchRequest.h"
#include "Oracle/SleepOracleCommand.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"

#include <emscripten/eventloop.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace VelkoraKrale
{
  // Goes with a browser request from its start to its completion.
  class WebAssemblyOracle::FetchContext
  {
  private:
    // Held by reference: the oracle must outlive its running requests, whose callbacks emit
    // through it.
    WebAssemblyOracle& oracle_;
    // Weak, so a pending request does not keep its receiver alive; it may be gone when the answer
    // arrives.
    std::weak_ptr<IObserver> receiver_;
    // Owned until the answer has been processed, as the processor is given a reference to it.
    std::unique_ptr<IOracleCommand> command_;
    std::string body_; // The browser reads it from our memory.

    static void Success(emscripten_fetch_t* fetch);

    static void Failure(emscripten_fetch_t* fetch);

  public:
    FetchContext(WebAssemblyOracle& oracle, const std::weak_ptr<IObserver>& receiver,
                 IOracleCommand* command, const std::string& body)
        : oracle_(oracle), receiver_(receiver), command_(command), body_(body)
    {
      LOG(TRACE) << "WebAssemblyOracle::FetchContext::FetchContext() | "
                 << "receiver address = " << static_cast<const void*>(receiver.lock().get());
      if (command == nullptr)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
      }
    }

    // The context belongs to the browser request from now on.
    static void Start(const OracleFetchRequest& request, std::unique_ptr<FetchContext> context);

    // Static, since Emscripten takes plain function pointers: the context is found again through
    // fetch->userData.
    static void SuccessCallback(emscripten_fetch_t* fetch);

    static void FailureCallback(emscripten_fetch_t* fetch);
  };

  // Goes with the timer of a SleepOracleCommand.
  class WebAssemblyOracle::TimeoutContext
  {
  public:
    WebAssemblyOracle& oracle;
    std::weak_ptr<IObserver> receiver;
    // Owned here while the timer runs, because the timeout message is built from it.
    std::unique_ptr<SleepOracleCommand> command;

    TimeoutContext(WebAssemblyOracle& oracle, const std::weak_ptr<IObserver>& receiver,
                   SleepOracleCommand* command)
        : oracle(oracle), receiver(receiver), command(command)
    {
    }

    static void Callback(void* userData);
  };

  namespace
  {
    // A callback of the browser must let no exception reach JavaScript.
    template <typename TAction>
    void RunCallbackGuarded(const char* where, TAction action)
    {
      try
      {
        action();
      }
      catch (const Velkora::VelkoraException& e)
      {
        LOG(ERROR) << "Error in " << where << ": " << e.What() << " " << e.GetDetails();
      }
      catch (const std::exception& e)
      {
        LOG(ERROR) << "C++ exception in " << where << ": " << e.what();
      }
      catch (...)
      {
        LOG(ERROR) << "Native exception in " << where;
      }
    }

    std::string GetResponseHeaders(emscripten_fetch_t* fetch)
    {
      const size_t length = emscripten_fetch_get_response_headers_length(fetch);
      // One byte more than the headers, for the terminating zero: 120 bytes of headers get a
      // buffer of 121, and the returned string takes only the 120.
      std::vector<char> text(length + 1);
      emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
      return std::string(text.data(), length);
    }
  } // namespace

  void WebAssemblyOracle::FetchContext::Start(const OracleFetchRequest& request,
                                              std::unique_ptr<FetchContext> context)
  {
    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    // The last byte of the field is left out of the copy: it stays zero from the initialisation
    // above, so even a name that fills the field is terminated.
    strncpy(attributes.requestMethod, request.GetMethod().c_str(),
            sizeof(attributes.requestMethod) - 1);
    // The whole answer in memory, replacing any earlier one.
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attributes.timeoutMSecs = request.GetTimeoutMilliseconds();
    attributes.onsuccess = SuccessCallback;
    // Emscripten also calls onerror for HTTP error statuses and timeouts, not just for network
    // failures.
    attributes.onerror = FailureCallback;
    // Cross-origin requests carry no cookies; same-origin requests are unaffected by this setting.
    attributes.withCredentials = EM_FALSE;

    // Copied by emscripten_fetch: they need to live only until it returns.
    std::vector<const char*> headers;
    // Emscripten expects one flat array of alternating names and values, ended by a null pointer:
    // two headers give five entries.
    for (const OracleFetchRequest::Headers::value_type& header : request.GetHeaders())
    {
      headers.push_back(header.first.c_str());
      headers.push_back(header.second.c_str());
    }
    headers.push_back(nullptr);
    attributes.requestHeaders = headers.data();

    // An empty body leaves requestData null from the initialisation, so the request is sent
    // without one.
    if (!context->body_.empty())
    {
      attributes.requestData = context->body_.data();
      attributes.requestDataSize = context->body_.size();
    }

    // Ownership passes through userData to whichever callback completes the request, which wraps
    // it in a unique_ptr again. The context does not move in memory, so the requestData pointer
    // set above remains valid.
    attributes.userData = context.release();
    emscripten_fetch(&attributes, request.GetUrl().c_str());
  }

  void WebAssemblyOracle::FetchContext::SuccessCallback(emscripten_fetch_t* fetch)
  {
    RunCallbackGuarded("WebAssemblyOracle::FetchContext::SuccessCallback",
                       [fetch] { Success(fetch); });
  }

  void WebAssemblyOracle::FetchContext::Success(emscripten_fetch_t* fetch)
  {
    // Only logged here: the fetch still has to be closed below before returning.
    if (fetch->userData == nullptr)
    {
      LOG(ERROR) << "WebAssemblyOracle::FetchContext::SuccessCallback fetch->userData is NULL!";
    }
    // Takes the context back, so that it is deleted on every way out, exceptions included.
    std::unique_ptr<FetchContext> context(static_cast<FetchContext*>(fetch->userData));

    // Binary bodies (pixel data) are copied by their length: they may hold zeros.
    std::string answer;
    if (fetch->numBytes > 0)
    {
      answer.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    }
    IOracleCommand::HttpHeaders headers;
    // The headers must be read before the close below, which frees the fetch they are read from.
    OracleAnswerProcessor::ParseResponseHeaders(headers, GetResponseHeaders(fetch));

    // The browser's copy of the answer goes before the answer is decoded.
    LOG(TRACE) << "WebAssemblyOracle::FetchContext::SuccessCallback: about to close the fetch";
    // From here on `fetch` must not be used: what follows works on the copies in `answer` and
    // `headers`.
    emscripten_fetch_close(fetch);
    LOG(TRACE) << "WebAssemblyOracle::FetchContext::SuccessCallback: fetch closed";

    if (context == nullptr)
    {
      LOG(ERROR) << "WebAssemblyOracle::FetchContext::SuccessCallback: (context.get() == NULL)";
      return; // Nobody to tell.
    }
    OracleAnswerProcessor::ProcessSuccess(context->oracle_, context->receiver_, *context->command_,
                                          answer, headers);
  }

  void WebAssemblyOracle::FetchContext::FailureCallback(emscripten_fetch_t* fetch)
  {
    RunCallbackGuarded("WebAssemblyOracle::FetchContext::FailureCallback",
                       [fetch] { Failure(fetch); });
  }

  void WebAssemblyOracle::FetchContext::Failure(emscripten_fetch_t* fetch)
  {
    std::unique_ptr<FetchContext> context(static_cast<FetchContext*>(fetch->userData));
    if (context != nullptr)
    {
      OracleAnswerProcessor::ProcessFailure(context->oracle_, context->receiver_,
                                            *context->command_, fetch->status);
    }
    emscripten_fetch_close(fetch);
  }

  void WebAssemblyOracle::TimeoutContext::Callback(void* userData)
  {
    // The timer fires once, so this is the single place that takes the context back. It is owned
    // outside the guarded action, and so outlives the message emitted there.
    std::unique_ptr<TimeoutContext> context(static_cast<TimeoutContext*>(userData));
    RunCallbackGuarded("WebAssemblyOracle::TimeoutContext::Callback",
                       [&context]
                       {
                         context->oracle.EmitMessage(
                             context->receiver,
                             SleepOracleCommand::TimeoutMessage(*context->command));
                       });
  }

  WebAssemblyOracle::WebAssemblyOracle(IObservable& observable) : observable_(observable) {}

  void WebAssemblyOracle::EmitMessage(const std::weak_ptr<IObserver>& receiver,
                                      const IMessage& message)
  {
    observable_.SendTo(receiver, message);
  }

  void WebAssemblyOracle::StartTimer(const std::shared_ptr<IObserver>& receiver,
                                     std::unique_ptr<IOracleCommand> command)
  {
    // The cast comes before the release: for another type of command it throws while the
    // unique_ptr still owns the object. The reference stays valid afterwards, since only the owner
    // changes.
    SleepOracleCommand& sleep = dynamic_cast<SleepOracleCommand&>(*command);
    command.release();
    std::unique_ptr<TimeoutContext> context(new TimeoutContext(*this, receiver, &sleep));
    // Releasing the context does not invalidate `sleep`: the command lives until Callback deletes
    // the context.
    emscripten_set_timeout(TimeoutContext::Callback, sleep.GetDelay(), context.release());
  }

  void WebAssemblyOracle::Execute(const std::shared_ptr<IObserver>& receiver,
                                  std::unique_ptr<IOracleCommand> owned)
  {
    try
    {
      // Built while `owned` still holds the command, which is released into the context just
      // below. The body is copied there because this request is a local, gone before the browser
      // completes the fetch.
      const OracleFetchRequest request(*owned, restRoot_);
      std::unique_ptr<FetchContext> context(
          new FetchContext(*this, receiver, owned.release(), request.GetBody()));
      FetchContext::Start(request, std::move(context));
    }
    catch (const Velkora::VelkoraException& e)
    {
      if (e.HasDetails())
      {
        LOG(ERROR) << "VelkoraException in WebAssemblyOracle::Execute: " << e.What()
                   << " Details: " << e.GetDetails();
      }
      else
      {
        LOG(ERROR) << "VelkoraException in WebAssemblyOracle::Execute: " << e.What();
      }
      // Rethrown after logging, so that the caller of Schedule learns that nothing was started.
      throw;
    }
    catch (const std::exception& e)
    {
      LOG(ERROR) << "std::exception in WebAssemblyOracle::Execute: " << e.what();
      throw;
    }
    catch (...)
    {
      LOG(ERROR) << "Unknown exception in WebAssemblyOracle::Execute";
      throw;
    }
  }

  bool WebAssemblyOracle::Schedule(const std::shared_ptr<IObserver>& receiver,
                                   IOracleCommand* command)
  {
    LOG(TRACE) << "WebAssemblyOracle::Schedule : receiver = "
               << static_cast<const void*>(receiver.get());
    // Ownership is taken before anything can throw, so a command that cannot be started is still
    // freed.
    std::unique_ptr<IOracleCommand> owned(command);
    if (command == nullptr)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
    }

    // A pause needs no HTTP request; every other kind goes to Execute, where OracleFetchRequest is
    // built from it.
    if (command->GetKind() == IOracleCommand::Type_Sleep)
    {
      StartTimer(receiver, std::move(owned));
    }
    else
    {
      Execute(receiver, std::move(owned));
    }
    // Reached only when the start raised nothing: failures are reported by exceptions, never by
    // returning false.
    return true;
  }
} // namespace VelkoraKrale
