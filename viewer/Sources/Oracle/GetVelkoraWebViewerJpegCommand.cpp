// JPEG previews of the web-viewer plug-in and the decoding of its JSON answers.
#include "Oracle/GetVelkoraWebViewerJpegCommand.h"

#include "Oracle/IMessageEmitter.h"

#include "Oracle/StretchTable.h"

#include "Core/VelkoraException.h"
#include "Images/Image.h"
#include "Images/JpegReader.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <cstring>

namespace VelkoraKrale
{
  namespace
  {
    // Builds the request path of a web-viewer preview and turns the plug-in's JSON answer into an
    // image. DecodeAnswer checks the JSON members, decodes the Base64 text into a JPEG, then
    // either returns the JPEG reader itself as the image or widens its 8-bit samples through
    // Stretch. The expected format must be set on the command beforehand, since it decides which
    // answers are accepted. Broken JSON content ends in ThrowBadAnswer, whereas a readable JPEG
    // that does not fit raises ErrorCode_IncompatibleImageFormat.
    [[noreturn]] void ThrowBadAnswer(const char* details)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat,
                                      std::string("Web-viewer JPEG answer: ") + details, false);
    }

    const Json::Value* FindMember(const Json::Value& object, const char* name)
    {
      // Gives a null pointer for an absent name and inserts nothing. JsonCpp accepts this call on
      // an object or a null value only, so callers check the type first.
      return object.find(name, name + strlen(name));
    }

    const Json::Value& GetMember(const Json::Value& object, const char* name, Json::ValueType type)
    {
      const Json::Value* member = FindMember(object, name);
      // The type must match exactly: the number 1 does not pass for a boolean.
      if (member == nullptr || member->type() != type)
      {
        ThrowBadAnswer("a member is missing or of the wrong type");
      }
      return *member;
    }

    // JSON integers only (1.0 is not one), within 32 bits.
    int32_t GetInt32Member(const Json::Value& object, const char* name)
    {
      const Json::Value* member = FindMember(object, name);
      // The type test comes before isInt() because isInt() alone would accept a real such as 1.0.
      // An integer like 3000000000 passes the type test but fails isInt().
      if (member == nullptr ||
          (member->type() != Json::intValue && member->type() != Json::uintValue) ||
          !member->isInt())
      {
        ThrowBadAnswer("the stretch range is not a pair of 32-bit integers");
      }
      return member->asInt();
    }

    // A reversed pair would invert the image; the other bounds are those of the 16-bit formats
    // that stretched answers are widened into.
    void CheckStretchRange(int32_t low, int32_t high)
    {
      // 0 to 65535 fits the unsigned format and -32768 to 32767 the signed one, but -1 to 40000
      // fits neither and is refused by the last test.
      if (low > high || low < -32768 || high > 65535 || (low < 0 && high >= 32768))
      {
        ThrowBadAnswer("the stretch range cannot be represented");
      }
    }
  } // namespace

  GetVelkoraWebViewerJpegCommand::GetVelkoraWebViewerJpegCommand()
      : frame_(0), quality_(95), expectedFormat_(Velkora::PixelFormat_Grayscale8)
  {
  }

  std::string GetVelkoraWebViewerJpegCommand::GetUri() const
  {
    // Instance "abc" with the defaults gives "/web-viewer/instances/jpeg95-abc_0".
    return "/web-viewer/instances/jpeg" + std::to_string(quality_) + "-" + instanceId_ + "_" +
           std::to_string(frame_);
  }

  std::string GetVelkoraWebViewerJpegCommand::GetRequestUrl(const std::string& restRoot) const
  {
    return restRoot + GetUri();
  }

  void GetVelkoraWebViewerJpegCommand::EmitSuccess(IMessageEmitter& emitter,
                                                   const std::weak_ptr<IObserver>& receiver,
                                                   const std::string& answer,
                                                   const HttpHeaders& /* answerHeaders */) const
  {
    const std::unique_ptr<Velkora::ImageAccessor> decoded = DecodeAnswer(answer);
    emitter.EmitMessage(receiver, SuccessMessage(*this, *decoded));
  }

  std::unique_ptr<Velkora::ImageAccessor>
  GetVelkoraWebViewerJpegCommand::Stretch(const Velkora::ImageAccessor& jpeg,
                                          Velkora::PixelFormat format, int32_t low, int32_t high)
  {
    if (jpeg.GetFormat() != Velkora::PixelFormat_Grayscale8)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }

    // An 8-bit source has only 256 possible values, so one table serves the whole image. With the
    // range -1000 to 1000, the value 51 becomes -1000 + 51 * 2000 / 255 = -600.
    const StretchTable table(format, low, high);
    std::unique_ptr<Velkora::Image> target(
        new Velkora::Image(format, jpeg.GetWidth(), jpeg.GetHeight()));
    table.Apply(*target, jpeg);
    return target;
  }

  std::unique_ptr<Velkora::ImageAccessor>
  GetVelkoraWebViewerJpegCommand::DecodeAnswer(const std::string& answer) const
  {
    Json::Value json;
    if (!Velkora::Toolbox::ReadJson(json, answer) || !json.isObject())
    {
      ThrowBadAnswer("not a JSON object");
    }

    const Json::Value& info = GetMember(json, "Velkora", Json::objectValue);
    // asString() returns a temporary, which the const reference keeps alive until the end of the
    // method.
    const std::string& pixelData = GetMember(info, "PixelData", Json::stringValue).asString();
    const bool isStretched = GetMember(info, "Stretched", Json::booleanValue).asBool();
    if (GetMember(info, "Compression", Json::stringValue).asString() != "Jpeg")
    {
      ThrowBadAnswer("the compression is not \"Jpeg\"");
    }
    // An absent "IsSigned" counts as false, but one that is present must be a boolean.
    const bool isSigned = FindMember(info, "IsSigned") != nullptr &&
                          GetMember(info, "IsSigned", Json::booleanValue).asBool();

    std::string jpeg;
    Velkora::Toolbox::DecodeBase64(jpeg, pixelData);
    std::unique_ptr<Velkora::JpegReader> reader(new Velkora::JpegReader);
    reader->ReadFromMemory(jpeg);

    if (reader->GetFormat() == Velkora::PixelFormat_RGB24)
    {
      // A colour JPEG is returned as it is, so an answer that also claims to be stretched or
      // signed contradicts itself.
      if (expectedFormat_ != Velkora::PixelFormat_RGB24 || isStretched || isSigned)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
      }
      return reader;
    }

    if (reader->GetFormat() != Velkora::PixelFormat_Grayscale8)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
    }

    if (!isStretched)
    {
      // Without stretching there is no range to widen with, so only the JPEG's own 8-bit format
      // can be delivered.
      if (expectedFormat_ != Velkora::PixelFormat_Grayscale8)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
      }
      return reader;
    }

    // Read for stretched answers only: an unstretched answer may omit both bounds.
    const int32_t low = GetInt32Member(info, "StretchLow");
    const int32_t high = GetInt32Member(info, "StretchHigh");
    CheckStretchRange(low, high);
    return Stretch(*reader, expectedFormat_, low, high);
  }
} // namespace VelkoraKrale
