// A WebAssembly module for the oracle's browser test: the real loaders context (oracle, fetch API,
// scheduler) behind a few exports that schedule commands; every answer is handed to the page's
// `Module.onOracleAnswer(id, json)` as a JSON summary that the test compares with what the
// server serves.
#include "Loaders/ILoadersContext.h"
#include "Messages/ObserverBase.h"
#include "Oracle/GetVelkoraImageCommand.h"
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"
#include "Oracle/OracleCommandExceptionMessage.h"
#include "Oracle/SleepOracleCommand.h"
#include "Oracle/VelkoraRestApiCommand.h"
#include "Platforms/WebAssembly/WebAssemblyLoadersContext.h"
#include "Platforms/WebAssembly/WebAssemblyOracle.h"

#include "Core/IDynamicObject.h"
#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <emscripten/emscripten.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
  using namespace VelkoraKrale;

  // The number by which the page knows a command.
  class TestId : public Velkora::IDynamicObject
  {
  public:
    int id;
    explicit TestId(int value) : id(value) {}
  };

  // The cast to a reference throws std::bad_cast if the payload is not a TestId, so every command
  // scheduled here must carry one.
  int GetId(const IOracleCommand& command)
  {
    return dynamic_cast<const TestId&>(command.GetPayload()).id;
  }

  void Report(int id, const Json::Value& summary)
  {
    Json::StreamWriterBuilder builder;
    // An empty indentation makes JsonCpp write the whole summary on one line.
    builder["indentation"] = "";
    const std::string text = Json::writeString(builder, summary);
    // The script runs before EM_ASM returns and UTF8ToString copies the characters, so text only
    // has to live until the end of this call.
    EM_ASM({ Module.onOracleAnswer($0, UTF8ToString($1)); }, id, text.c_str());
  }

  // Copies the bytes instead of dereferencing a T pointer, so a row needs no particular alignment.
  // For uint16_t, x = 3 starts at byte 6. T must match the image's format, which the switch in
  // Summarize ensures.
  template <typename T>
  double ValueAt(const Velkora::ImageAccessor& image, unsigned int x, unsigned int y)
  {
    T value;
    memcpy(&value, static_cast<const uint8_t*>(image.GetConstRow(y)) + x * sizeof(T), sizeof(T));
    return static_cast<double>(value);
  }

  // Width, height, format, and for the gray formats the sum, minimum and maximum of the values
  // and the first row's values: enough to compare with the image the server sent.
  Json::Value Summarize(const Velkora::ImageAccessor& image)
  {
    Json::Value summary(Json::objectValue);
    summary["width"] = image.GetWidth();
    summary["height"] = image.GetHeight();
    summary["format"] = static_cast<int>(image.GetFormat());
    // The reader is chosen once from the format, so the loops below are shared by the three gray
    // formats.
    double (*read)(const Velkora::ImageAccessor&, unsigned int, unsigned int) = nullptr;
    switch (image.GetFormat())
    {
    case Velkora::PixelFormat_Grayscale8:
      read = ValueAt<uint8_t>;
      break;
    case Velkora::PixelFormat_Grayscale16:
      read = ValueAt<uint16_t>;
      break;
    case Velkora::PixelFormat_SignedGrayscale16:
      read = ValueAt<int16_t>;
      break;
    default:
      // Other formats stop here: their summary has no sum, min, max or middleRow.
      return summary;
    }
    double sum = 0;
    // Both start values lie far outside what 8 or 16 bits can hold, so the first pixel replaces
    // them. An image without pixels keeps them, with a sum of 0.
    double minimum = 1e30;
    double maximum = -1e30;
    for (unsigned int y = 0; y < image.GetHeight(); y++)
    {
      for (unsigned int x = 0; x < image.GetWidth(); x++)
      {
        const double v = read(image, x, y);
        sum += v;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
      }
    }
    summary["sum"] = sum;
    summary["min"] = minimum;
    summary["max"] = maximum;
    Json::Value row(Json::arrayValue);
    // The height is tested as well, so an image without rows gives an empty array instead of a
    // read from row 0.
    for (unsigned int x = 0; x < image.GetWidth() && image.GetHeight() > 0; x++)
    {
      // The row is taken at half the height, rounded down: 5 rows give row 2.
      row.append(read(image, x, image.GetHeight() / 2));
    }
    summary["middleRow"] = row;
    return summary;
  }

  // Turns each kind of answer into one call of Report. The "kind" member tells the page which
  // handler ran, and the id comes from the payload of the command that the message refers to.
  class Recorder : public ObserverBase<Recorder>
  {
  public:
    void OnRest(const VelkoraRestApiCommand::SuccessMessage& message)
    {
      Json::Value summary(Json::objectValue);
      summary["kind"] = "rest";
      // The cast selects one of Json::Value's integer constructors explicitly, as size_t need not
      // match any of them exactly.
      summary["size"] = static_cast<Json::UInt64>(message.GetAnswer().size());
      Json::Value headers(Json::objectValue);
      for (const auto& header : message.GetAnswerHeaders())
      {
        headers[header.first] = header.second;
      }
      summary["headers"] = headers;
      Json::Value body;
      // "members" is present only if the body parses as a JSON object; an array or a binary answer
      // is still reported, by its size and headers.
      if (Velkora::Toolbox::ReadJson(body, message.GetAnswer()) && body.isObject())
      {
        summary["members"] = body.size();
      }
      Report(GetId(message.GetSource()), summary);
    }

    void OnImage(const GetVelkoraImageCommand::SuccessMessage& message)
    {
      Json::Value summary = Summarize(message.GetImage());
      // Added after Summarize, which builds the object and knows nothing of the message it came
      // from.
      summary["kind"] = "image";
      summary["mime"] = Velkora::EnumerationToString(message.GetMimeType());
      Report(GetId(message.GetSource()), summary);
    }

    void OnJpeg(const GetVelkoraWebViewerJpegCommand::SuccessMessage& message)
    {
      Json::Value summary = Summarize(message.GetImage());
      summary["kind"] = "jpeg";
      Report(GetId(message.GetSource()), summary);
    }

    void OnTimeout(const SleepOracleCommand::TimeoutMessage& message)
    {
      Json::Value summary(Json::objectValue);
      summary["kind"] = "timeout";
      Report(GetId(message.GetSource()), summary);
    }

    void OnException(const OracleCommandExceptionMessage& message)
    {
      Json::Value summary(Json::objectValue);
      summary["kind"] = "exception";
      // The error code travels as a number, so the page must compare it with the numeric value of
      // the enumeration.
      summary["code"] = static_cast<int>(message.GetException().GetErrorCode());
      summary["details"] = message.GetException().GetDetails();
      Report(GetId(message.GetSource()), summary);
    }

    // Setup calls this for both the context's observable and the sleep oracle's, so timeouts and
    // request answers reach the page the same way. A new message type needs a handler and a line
    // here.
    void SubscribeTo(IObservable& observable)
    {
      Subscribe<VelkoraRestApiCommand::SuccessMessage>(observable, &Recorder::OnRest);
      Subscribe<GetVelkoraImageCommand::SuccessMessage>(observable, &Recorder::OnImage);
      Subscribe<GetVelkoraWebViewerJpegCommand::SuccessMessage>(observable, &Recorder::OnJpeg);
      Subscribe<SleepOracleCommand::TimeoutMessage>(observable, &Recorder::OnTimeout);
      Subscribe<OracleCommandExceptionMessage>(observable, &Recorder::OnException);
    }
  };

  std::unique_ptr<WebAssemblyLoadersContext> context_;
  std::shared_ptr<Recorder> recorder_;
  // Sleep commands go to an oracle of their own: the scheduler relays request answers only.
  std::unique_ptr<IObservable> sleepObservable_;
  // Built on sleepObservable_ and declared after it: statics are destroyed in reverse order, so
  // the oracle goes first at exit.
  std::unique_ptr<WebAssemblyOracle> sleepOracle_;

  // Returns 0, or 1 with the error in the log.
  template <typename TAction>
  int Guarded(TAction action)
  {
    // Keeps a VelkoraException from leaving an exported function, where the page could not read
    // it. Other exception types are not caught here.
    try
    {
      action();
      return 0;
    }
    catch (const Velkora::VelkoraException& e)
    {
      LOG(ERROR) << "OracleTestModule: " << e.What() << " " << e.GetDetails();
      return 1;
    }
  }

  void Schedule(int priority, OracleCommandBase* command, int id)
  {
    // The payload is attached before the command is handed over, because the handlers find the id
    // through it.
    command->AttachPayload(new TestId(id));
    // The lock is held until the function returns, so it covers the call to Schedule. Setup must
    // have run before, since it creates context_ and recorder_.
    std::unique_ptr<ILoadersContext::ILock> lock(context_->AcquireLocker());
    lock->Schedule(recorder_, priority, command);
  }
} // namespace

extern "C"
{
  int main()
  {
    // Only logging is prepared here; the context waits for Setup, which receives the REST root and
    // limits from the page.
    Velkora::Logging::EnableInfoLevel(true);
    return 0;
  }

  // A new context with the given REST root and limits.
  EMSCRIPTEN_KEEPALIVE int Setup(const char* restRoot, int high, int standard, int low)
  {
    return Guarded(
        [&]
        {
          // Comes first because both subscriptions below need the recorder. Calling Setup again
          // replaces it, along with the context and the sleep oracle.
          recorder_ = std::make_shared<Recorder>();
          context_.reset(new WebAssemblyLoadersContext(high, standard, low));
          context_->SetRestRoot(restRoot);
          // Access to the context's observable goes through the lock, which is held until the
          // lambda ends.
          std::unique_ptr<ILoadersContext::ILock> lock(context_->AcquireLocker());
          recorder_->SubscribeTo(lock->GetAnswerObservable());

          // The observable must exist before the oracle that is constructed on it.
          sleepObservable_.reset(new IObservable);
          sleepOracle_.reset(new WebAssemblyOracle(*sleepObservable_));
          recorder_->SubscribeTo(*sleepObservable_);
        });
  }

  EMSCRIPTEN_KEEPALIVE int ScheduleRest(int id, const char* uri, int priority)
  {
    return Guarded(
        [&]
        {
          VelkoraRestApiCommand* command = new VelkoraRestApiCommand;
          command->SetUri(uri);
          command->SetHttpHeader("Accept-Encoding", "gzip");
          Schedule(priority, command, id);
        });
  }

  // `format` is a PixelFormat number: 1 ("preview"), 4 ("image-uint16") or 5 ("image-int16").
  EMSCRIPTEN_KEEPALIVE int ScheduleImage(int id, const char* instance, int format, int priority)
  {
    return Guarded(
        [&]
        {
          // The unique_ptr frees the command if one of the setters throws; release() gives it up
          // only when it is passed to Schedule.
          std::unique_ptr<GetVelkoraImageCommand> command(new GetVelkoraImageCommand);
          command->SetHttpHeader("Accept", "image/x-portable-arbitrarymap");
          command->SetInstanceUri(instance, static_cast<Velkora::PixelFormat>(format));
          Schedule(priority, command.release(), id);
        });
  }

  EMSCRIPTEN_KEEPALIVE int ScheduleJpeg(int id, const char* instance, int quality, int format,
                                        int priority)
  {
    return Guarded(
        [&]
        {
          GetVelkoraWebViewerJpegCommand* command = new GetVelkoraWebViewerJpegCommand;
          command->SetInstance(instance);
          command->SetQuality(quality);
          command->SetExpectedPixelFormat(static_cast<Velkora::PixelFormat>(format));
          Schedule(priority, command, id);
        });
  }

  EMSCRIPTEN_KEEPALIVE int ScheduleSleep(int id, int milliseconds)
  {
    return Guarded(
        [&]
        {
          SleepOracleCommand* command = new SleepOracleCommand(milliseconds);
          // Sleep commands bypass the Schedule helper above, so the payload is attached here; they
          // take neither a priority nor the context's lock.
          command->AttachPayload(new TestId(id));
          sleepOracle_->Schedule(recorder_, command);
        });
  }
}
