// A small plug-in built on the wrapper, whose routes call the wrapper's configuration, image and
// DICOM instance classes, so that they are tested through the real plug-in interface of the
// development server. Every route answers JSON; a failure answers {"error": code}.
#include "DicomInstance.h"
#include "GlobalContext.h"
#include "MemoryBuffer.h"
#include "PluginRegistration.h"
#include "RestAnswers.h"
#include "VelkoraConfiguration.h"
#include "VelkoraImage.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace VelkoraPlugins;

namespace
{
  // Guards instances_, which the stored-instance callback writes and the /wrapper-test/instances
  // route reads, possibly on different threads of the server.
  std::mutex instancesMutex_;
  Json::Value instances_(Json::objectValue); // what the stored-instance callback read, by id

  // Keys and values are parallel arrays of getCount entries. The first exact match wins, and an
  // absent argument reads as an empty string, the same as one given without a value.
  std::string GetArgument(const VelkoraPluginHttpRequest* request, const char* name)
  {
    for (uint32_t i = 0; i < request->getCount; i++)
    {
      if (strcmp(request->getKeys[i], name) == 0)
      {
        return request->getValues[i];
      }
    }
    return "";
  }

  // The code that `action` raised, 0 if none.
  int CodeOf(const std::function<void()>& action)
  {
    // Only the wrapper's own exception type is turned into a code; any other exception passes
    // through to the caller.
    try
    {
      action();
      return 0;
    }
    catch (const Velkora::VelkoraException& e)
    {
      return e.GetErrorCode();
    }
  }

  // Runs `work` to fill the answer and sends it only afterwards, so a failure halfway still
  // produces one complete JSON reply.
  void AnswerResult(VelkoraPluginRestOutput* output, const std::function<void(Json::Value&)>& work)
  {
    Json::Value answer(Json::objectValue);
    const int code = CodeOf([&] { work(answer); });
    if (code != 0)
    {
      // Drops what `work` had already written. A configuration lookup sets "path" before it fails,
      // yet the reply must be {"error":15} alone.
      answer = Json::objectValue;
      answer["error"] = code;
    }
    AnswerJson(answer, output);
  }

  // Leaves "value" out when nothing was found, so a missing option differs from one that holds 0
  // or an empty string.
  template <typename T>
  Json::Value Found(bool found, const T& value)
  {
    Json::Value result(Json::objectValue);
    result["found"] = found;
    if (found)
    {
      result["value"] = value;
    }
    return result;
  }

  Json::Value Strings(const std::list<std::string>& items)
  {
    // Starting from an array value makes an empty list come out as [] and not as null.
    Json::Value array(Json::arrayValue);
    for (const std::string& item : items)
    {
      array.append(item);
    }
    return array;
  }

  // ?op=...&key=...[&section=...][&single=1]
  void Configuration(VelkoraPluginRestOutput* output, const char*,
                     const VelkoraPluginHttpRequest* request)
  {
    AnswerResult(output,
                 [&](Json::Value& answer)
                 {
                   // Reads the configuration at each request, which is how the tests can change
                   // the file while the server runs. A failure here reaches the caller as an error
                   // code before any option is looked at.
                   VelkoraConfiguration top;
                   VelkoraConfiguration configuration(false);
                   const std::string section = GetArgument(request, "section");
                   if (section.empty())
                   {
                     configuration = top;
                   }
                   else
                   {
                     // The section remembers its parent, so paths and error messages below read
                     // "Viewer.Depth" and not just "Depth". An option that is not an object, such
                     // as a string, is refused here.
                     top.GetSection(configuration, section);
                   }

                   const std::string op = GetArgument(request, "op");
                   const std::string key = GetArgument(request, "key");
                   const bool single = GetArgument(request, "single") == "1";
                   answer["path"] = configuration.GetPath(key);
                   if (op == "string")
                   {
                     std::string value;
                     // Found takes the value by reference, so it reads it after the lookup has
                     // filled it, whatever order the arguments are evaluated in.
                     answer["result"] = Found(configuration.LookupStringValue(value, key), value);
                   }
                   else if (op == "integer")
                   {
                     int value = 0;
                     answer["result"] = Found(configuration.LookupIntegerValue(value, key), value);
                   }
                   else if (op == "unsigned")
                   {
                     unsigned int value = 0;
                     answer["result"] =
                         Found(configuration.LookupUnsignedIntegerValue(value, key), value);
                   }
                   else if (op == "boolean")
                   {
                     bool value = false;
                     answer["result"] = Found(configuration.LookupBooleanValue(value, key), value);
                   }
                   else if (op == "float")
                   {
                     float value = 0;
                     answer["result"] = Found(configuration.LookupFloatValue(value, key), value);
                   }
                   else if (op == "list")
                   {
                     std::list<std::string> value;
                     // The lookup needs its own statement: Strings(value) copies the list while
                     // the arguments are evaluated, in an unspecified order, and could run before
                     // the lookup.
                     const bool found = configuration.LookupListOfStrings(value, key, single);
                     answer["result"] = Found(found, Strings(value));
                   }
                   else if (op == "set")
                   {
                     // A std::set sorts the items and drops duplicates: "a", "b", "a" comes back
                     // as "a", "b".
                     std::set<std::string> value;
                     const bool found = configuration.LookupSetOfStrings(value, key, single);
                     answer["result"] =
                         Found(found, Strings(std::list<std::string>(value.begin(), value.end())));
                   }
                   else if (op == "dictionary")
                   {
                     std::map<std::string, std::string> value;
                     configuration.GetDictionary(value, key);
                     // Set first so that an empty dictionary answers {} and not null.
                     answer["result"] = Json::objectValue;
                     for (const auto& item : value)
                     {
                       answer["result"][item.first] = item.second;
                     }
                   }
                   else if (op == "getInteger")
                   {
                     // 42 is the default returned when the option is missing, and the value that
                     // the test expects.
                     answer["result"] = configuration.GetIntegerValue(key, 42);
                   }
                   else if (op == "isSection")
                   {
                     answer["result"] = configuration.IsSection(key);
                   }
                   else
                   {
                     // Any other name ends here, including the "json" that the test of unreadable
                     // files sends.
                     answer["result"] = configuration.GetJson();
                   }
                 });
  }

  // The pixels of an image's rows, without the padding of its pitch.
  std::string PackedPixels(const VelkoraImage& image, unsigned int bytesPerPixel)
  {
    // Copying row by row lets two images be compared, or a frame be checked against the file, even
    // if their pitches differ. `bytesPerPixel` has to match the pixel format, otherwise rows would
    // be cut short or run into the padding.
    std::string pixels;
    const char* buffer = static_cast<const char*>(image.GetBuffer());
    for (uint32_t y = 0; y < image.GetHeight(); y++)
    {
      pixels.append(buffer + y * image.GetPitch(), image.GetWidth() * bytesPerPixel);
    }
    return pixels;
  }

  // Writes one byte per pixel, so it suits 8-bit grayscale only. At 16 by 8 the largest value is
  // 15 * 16 + 7 = 247: nothing wraps, and every pixel is different, so swapped or shifted pixels
  // would show.
  void FillGradient(VelkoraImage& image)
  {
    uint8_t* buffer = static_cast<uint8_t*>(image.GetBuffer());
    for (uint32_t y = 0; y < image.GetHeight(); y++)
    {
      for (uint32_t x = 0; x < image.GetWidth(); x++)
      {
        buffer[y * image.GetPitch() + x] = static_cast<uint8_t>(x * 16 + y);
      }
    }
  }

  void Images(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    AnswerResult(output,
                 [&](Json::Value& answer)
                 {
                   VelkoraImage empty;
                   // An image without a handle has to raise an error on access; each of these two
                   // calls also logs one entry, which the test counts.
                   answer["nullWidth"] = CodeOf([&] { empty.GetWidth(); });
                   answer["nullCompress"] = CodeOf(
                       [&]
                       {
                         MemoryBuffer target;
                         empty.CompressPngImage(target);
                       });

                   VelkoraImage created(VelkoraPluginPixelFormat_Grayscale8, 16, 8);
                   FillGradient(created);
                   answer["created"] = Json::arrayValue;
                   answer["created"].append(created.GetWidth());
                   answer["created"].append(created.GetHeight());
                   answer["created"].append(created.GetPitch());
                   answer["created"].append(created.GetPixelFormat());

                   MemoryBuffer png;
                   created.CompressPngImage(png);
                   VelkoraImage decoded;
                   decoded.UncompressPngImage(png.GetData(), png.GetSize());
                   // PNG is lossless, so the decoded pixels must equal the originals exactly.
                   answer["pngRoundTrip"] = (PackedPixels(decoded, 1) == PackedPixels(created, 1));

                   MemoryBuffer jpeg;
                   created.CompressJpegImage(jpeg, 90);
                   // Reuses the object that holds the PNG result, so decoding must replace that
                   // image and release its handle, or the host would count it as live. JPEG
                   // changes pixels, so only size and format are reported.
                   decoded.UncompressJpegImage(jpeg.GetData(), jpeg.GetSize());
                   answer["jpeg"] = Json::arrayValue;
                   answer["jpeg"].append(decoded.GetWidth());
                   answer["jpeg"].append(decoded.GetHeight());
                   answer["jpeg"].append(decoded.GetPixelFormat());

                   // 9 is the length of the text without its terminator. The object held the JPEG
                   // image until now; after the failure it must hold none, which the next line
                   // reports.
                   answer["badPng"] = CodeOf([&] { decoded.UncompressPngImage("not a png", 9); });
                   answer["validAfterBadPng"] = decoded.IsValid();

                   // Two rows of 8 bytes: an RGB24 row of 2 pixels uses 6 and leaves 2 as padding.
                   // The vector is declared before the accessor, which only refers to the bytes,
                   // and so outlives it.
                   std::vector<uint8_t> pixels(8 * 2, 7);
                   VelkoraImage accessor(VelkoraPluginPixelFormat_RGB24, 2, 2, 8, pixels.data());
                   answer["accessorSharesBuffer"] = (accessor.GetBuffer() == pixels.data());
                   answer["accessorPitch"] = accessor.GetPitch();

                   // A format that the server cannot compress: its error, not an empty result.
                   VelkoraImage floats(VelkoraPluginPixelFormat_Float32, 2, 2);
                   MemoryBuffer untouched;
                   // Fills the buffer with some real content first, so that the check below can
                   // tell whether a failed compression erased it.
                   untouched.RestApiGet("/system", false);
                   answer["compressUnsupported"] =
                       CodeOf([&] { floats.CompressPngImage(untouched); });
                   answer["targetKeptOnFailure"] = !untouched.IsEmpty();

                   // From here the raw handle belongs to this function and `created` no longer
                   // refers to an image, so its destructor will not release it a second time.
                   VelkoraPluginImage* handle = created.Release();
                   answer["validAfterRelease"] = created.IsValid();
                   VelkoraImage(handle).Clear(); // The caller gives the released handle back itself
                 });
  }

  void AnswerImage(VelkoraPluginRestOutput* output, const char*,
                   const VelkoraPluginHttpRequest* request)
  {
    // Does not go through AnswerResult: the reply is the encoded image itself, and an error is
    // left to whoever called this callback.
    VelkoraImage image(VelkoraPluginPixelFormat_Grayscale8, 16, 8);
    FillGradient(image);
    if (GetArgument(request, "format") == "jpeg")
    {
      image.AnswerJpegImage(output, 95);
    }
    else
    {
      image.AnswerPngImage(output);
    }
  }

  // ?id=<instance>&frame=<0-based>: the frame as the host decodes it.
  void Frame(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest* request)
  {
    AnswerResult(output,
                 [&](Json::Value& answer)
                 {
                   MemoryBuffer dicom;
                   // Fetches the stored file from the server by its identifier, then has the host
                   // decode one frame from those bytes; an unknown frame raises an error that
                   // AnswerResult reports.
                   dicom.GetDicomInstance(GetArgument(request, "id"));
                   VelkoraImage image;
                   image.DecodeDicomImage(
                       dicom.GetData(), dicom.GetSize(),
                       static_cast<unsigned int>(std::stoul(GetArgument(request, "frame"))));
                   const VelkoraPluginPixelFormat format = image.GetPixelFormat();
                   // Formats not named here count as two bytes per pixel, as 16-bit grayscale
                   // needs. A wider format would have to be added, or PackedPixels would cut its
                   // rows short.
                   const unsigned int bytes = (format == VelkoraPluginPixelFormat_Grayscale8) ? 1
                                              : (format == VelkoraPluginPixelFormat_RGB24)    ? 3
                                              : (format == VelkoraPluginPixelFormat_Grayscale32)
                                                  ? 4
                                                  : 2;
                   answer["format"] = format;
                   answer["width"] = image.GetWidth();
                   answer["height"] = image.GetHeight();
                   answer["pitch"] = image.GetPitch();
                   std::string base64;
                   // Base64 lets raw bytes travel inside a JSON string. With the padding removed,
                   // the test can compare them directly with the file's pixel data.
                   Velkora::Toolbox::EncodeBase64(base64, PackedPixels(image, bytes));
                   answer["pixels"] = base64;
                 });
  }

  void Instances(VelkoraPluginRestOutput* output, const char*, const VelkoraPluginHttpRequest*)
  {
    // Held while the answer is written, so the map cannot change in the middle of it.
    std::lock_guard<std::mutex> lock(instancesMutex_);
    AnswerJson(instances_, output);
  }

  // Reads each instance as it is stored and keeps the result for the /wrapper-test/instances
  // route, since the callback has no reply of its own to put it in.
  VelkoraPluginErrorCode OnStoredInstance(const VelkoraPluginDicomInstance* instance,
                                          const char* instanceId)
  {
    Json::Value seen(Json::objectValue);
    const int code = CodeOf(
        [&]
        {
          // The wrapper object lives only inside this call, because the host merely lends the
          // instance; just the copied JSON values are kept.
          DicomInstance dicom(instance);
          seen["remoteAet"] = dicom.GetRemoteAet();
          Json::Value full;
          dicom.GetJson(full);
          // The full form is keyed by tag, with the text under "Value"; the simplified form below
          // is keyed by name and holds the text directly. Both must give the same identifier.
          seen["sopInstanceUid"] = full["0008,0018"]["Value"];
          Json::Value simplified;
          dicom.GetSimplifiedJson(simplified);
          seen["simplifiedSopInstanceUid"] = simplified["SOPInstanceUID"];
        });
    if (code != 0)
    {
      // Unlike AnswerResult, this keeps the fields read before the failure next to the code.
      seen["error"] = code;
    }
    // Locked only for the insertion, so that reading one instance does not hold up other threads.
    std::lock_guard<std::mutex> lock(instancesMutex_);
    // Storing the same instance again replaces its entry.
    instances_[instanceId] = seen;
    // Reports success even if reading failed; the error is visible through the route instead.
    return 0;
  }
} // namespace

// C linkage and default visibility export these functions under their plain names, which the host
// needs to find them in the loaded library.
extern "C"
{
  __attribute__((visibility("default"))) int32_t
  VelkoraPluginInitialize(VelkoraPluginContext* context)
  {
    // No exception may cross the C interface, so any failure during registration becomes -1.
    try
    {
      // Has to come first: the registrations below reach the host through this context.
      SetGlobalContext(context);
      RegisterRestCallback<Configuration>("/wrapper-test/configuration");
      RegisterRestCallback<Images>("/wrapper-test/images");
      RegisterRestCallback<AnswerImage>("/wrapper-test/answer-image");
      RegisterRestCallback<Frame>("/wrapper-test/frame");
      RegisterRestCallback<Instances>("/wrapper-test/instances");
      RegisterOnStoredInstanceCallback(OnStoredInstance);
      return 0;
    }
    catch (...)
    {
      return -1;
    }
  }

  __attribute__((visibility("default"))) void VelkoraPluginFinalize() {}

  __attribute__((visibility("default"))) const char* VelkoraPluginGetName()
  {
    // Error entries are logged under this name, and the tests filter the server's log on it, so
    // both must change together.
    return "wrapper-test";
  }

  __attribute__((visibility("default"))) const char* VelkoraPluginGetVersion()
  {
    return "1.0";
  }
}
