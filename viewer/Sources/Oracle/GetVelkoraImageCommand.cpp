// Rendered images of instances and the decoding of their answers.
#include "Oracle/GetVelkoraImageCommand.h"

#include "Oracle/IMessageEmitter.h"

#include "Core/VelkoraException.h"
#include "Images/JpegReader.h"
#include "Images/PamReader.h"
#include "Images/PngReader.h"
#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  namespace
  {
    // The header name is compared without regard to case or surrounding spaces, but the value must
    // match exactly, quotes included.
    bool IsUnsupportedPlaceholder(const IOracleCommand::HttpHeaders& headers)
    {
      for (IOracleCommand::HttpHeaders::const_iterator it = headers.begin(); it != headers.end();
           ++it)
      {
        std::string name;
        Velkora::Toolbox::ToLowerCase(name, Velkora::Toolbox::StripSpaces(it->first));
        if (name == "content-disposition" && it->second == "filename=\"unsupported.png\"")
        {
          return true;
        }
      }
      return false;
    }

    // The first matching header wins. Without one, the answer counts as binary, which ReadImage()
    // then refuses.
    Velkora::MimeType GetContentType(const IOracleCommand::HttpHeaders& headers)
    {
      for (IOracleCommand::HttpHeaders::const_iterator it = headers.begin(); it != headers.end();
           ++it)
      {
        std::string name;
        Velkora::Toolbox::ToLowerCase(name, it->first);
        if (name == "content-type")
        {
          return Velkora::StringToMimeType(it->second);
        }
      }
      return Velkora::MimeType_Binary;
    }

    // Each reader is itself the image accessor that is returned, so the decoded pixels live as
    // long as the result does.
    std::unique_ptr<Velkora::ImageAccessor> ReadImage(Velkora::MimeType mime,
                                                      const std::string& answer)
    {
      switch (mime)
      {
      case Velkora::MimeType_Jpeg:
      {
        std::unique_ptr<Velkora::JpegReader> reader(new Velkora::JpegReader);
        reader->ReadFromMemory(answer);
        return reader;
      }
      case Velkora::MimeType_Pam:
      {
        // Aligned: 16-bit samples are read through 16-bit loads.
        std::unique_ptr<Velkora::PamReader> reader(new Velkora::PamReader(true));
        reader->ReadFromMemory(answer);
        return reader;
      }
      case Velkora::MimeType_Png:
      {
        std::unique_ptr<Velkora::PngReader> reader(new Velkora::PngReader);
        reader->ReadFromMemory(answer);
        return reader;
      }
      default:
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_NetworkProtocol,
            std::string("Unsupported HTTP Content-Type for an image: ") +
                Velkora::EnumerationToString(mime),
            false);
      }
    }
  } // namespace

  GetVelkoraImageCommand::GetVelkoraImageCommand()
      : uri_("/"), hasExpectedFormat_(false), expectedFormat_(Velkora::PixelFormat_Grayscale8)
  {
  }

  // The pixel format selects the route: instance "abc" with Grayscale16 gives
  // "/instances/abc/image-uint16". A format without a route throws before any member changes, so
  // the command keeps its former URI and expectation.
  void GetVelkoraImageCommand::SetInstanceUri(const std::string& instance,
                                              Velkora::PixelFormat format)
  {
    const char* suffix;
    switch (format)
    {
    case Velkora::PixelFormat_RGB24:
      suffix = "preview";
      break;
    case Velkora::PixelFormat_Grayscale16:
      suffix = "image-uint16";
      break;
    case Velkora::PixelFormat_SignedGrayscale16:
      suffix = "image-int16";
      break;
    default:
      throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
    }
    // The route and the expected format are set together, so that DecodeAnswer() checks the answer
    // against what was asked. A later SetExpectedPixelFormat() replaces the expectation but leaves
    // the URI.
    SetExpectedPixelFormat(format);
    uri_ = "/instances/" + instance + "/" + suffix;
  }

  void GetVelkoraImageCommand::SetExpectedPixelFormat(Velkora::PixelFormat format)
  {
    hasExpectedFormat_ = true;
    expectedFormat_ = format;
  }

  std::unique_ptr<Velkora::ImageAccessor>
  GetVelkoraImageCommand::DecodeAnswer(Velkora::MimeType& mime, const std::string& answer,
                                       const HttpHeaders& answerHeaders) const
  {
    // This test comes before decoding because the placeholder is named as a PNG: it could
    // otherwise be decoded and shown as if it were the instance. `mime` is left untouched in this
    // case.
    if (IsUnsupportedPlaceholder(answerHeaders))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat,
                                      "Velkora cannot decode this image", false);
    }

    // `mime` is written before the body is decoded, so it holds the announced type even if the
    // reader then throws.
    mime = GetContentType(answerHeaders);
    std::unique_ptr<Velkora::ImageAccessor> image = ReadImage(mime, answer);

    if (hasExpectedFormat_)
    {
      // PNG and PAM don't record whether their 16-bit samples are signed, so an unsigned image is
      // accepted where a signed one is expected and its format is relabelled. The stored sample
      // 65535 then reads as -1.
      if (expectedFormat_ == Velkora::PixelFormat_SignedGrayscale16 &&
          image->GetFormat() == Velkora::PixelFormat_Grayscale16)
      {
        image->SetFormat(Velkora::PixelFormat_SignedGrayscale16);
      }
      // No other conversion is attempted: a Grayscale8 JPEG is refused when RGB24 is expected.
      if (image->GetFormat() != expectedFormat_)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_IncompatibleImageFormat);
      }
    }
    return image;
  }

  std::string GetVelkoraImageCommand::GetRequestUrl(const std::string& restRoot) const
  {
    return restRoot + uri_;
  }

  void GetVelkoraImageCommand::EmitSuccess(IMessageEmitter& emitter,
                                           const std::weak_ptr<IObserver>& receiver,
                                           const std::string& answer,
                                           const HttpHeaders& answerHeaders) const
  {
    Velkora::MimeType mime;
    const std::unique_ptr<Velkora::ImageAccessor> decoded =
        DecodeAnswer(mime, answer, answerHeaders);
    emitter.EmitMessage(receiver, SuccessMessage(*this, *decoded, mime));
  }
} // namespace VelkoraKrale
