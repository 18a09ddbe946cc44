// A rendered image of an instance from the server ("preview", "image-uint16", "image-int16"),
// answered as PAM, PNG or JPEG.
#pragma once

#include "Oracle/OracleFetchCommand.h"

#include "Messages/OriginMessage.h"

#include "Core/Enumerations.h"
#include "Images/ImageAccessor.h"

#include <memory>

namespace VelkoraKrale
{
  class GetVelkoraImageCommand : public OracleFetchCommand
  {
  public:
    class SuccessMessage : public OriginMessage<GetVelkoraImageCommand>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      const Velkora::ImageAccessor& image_;
      Velkora::MimeType mime_;

    public:
      SuccessMessage(const GetVelkoraImageCommand& command, const Velkora::ImageAccessor& image,
                     Velkora::MimeType mime)
          : OriginMessage(command), image_(image), mime_(mime)
      {
      }

      // Valid during the delivery only: copy the pixels to keep them.
      const Velkora::ImageAccessor& GetImage() const { return image_; }

      Velkora::MimeType GetMimeType() const { return mime_; }
    };

  private:
    std::string uri_;
    bool hasExpectedFormat_;
    Velkora::PixelFormat expectedFormat_;

    GetVelkoraImageCommand(const GetVelkoraImageCommand& other) = default;

  public:
    // URI "/", no header, 600 seconds, no expected format.
    GetVelkoraImageCommand();

    Type GetKind() const override { return Type_GetVelkoraImage; }

    IOracleCommand* Duplicate() const override { return new GetVelkoraImageCommand(*this); }

    // Relative to the REST root.
    void SetUri(const std::string& uri) { uri_ = uri; }

    const std::string& GetUri() const { return uri_; }

    // The image of `instance` rendered in `format`: RGB24 ("preview"), Grayscale16
    // ("image-uint16") or SignedGrayscale16 ("image-int16"); ErrorCode_ParameterOutOfRange for
    // any other format.
    void SetInstanceUri(const std::string& instance, Velkora::PixelFormat format);

    // A decoded image of another format is refused.
    void SetExpectedPixelFormat(Velkora::PixelFormat format);

    bool HasExpectedPixelFormat() const { return hasExpectedFormat_; }

    Velkora::PixelFormat GetExpectedPixelFormat() const { return expectedFormat_; }

    // Reads the body according to the answer's "content-type", whose value must name a MIME type
    // exactly (no parameters), and sets `mime` to it. Errors: ErrorCode_IncompatibleImageFormat
    // for the server's "unsupported.png" placeholder and for a format other than the expected
    // one (an unsigned 16-bit image stands for an expected signed one: PAM and PNG cannot say
    // that their samples are signed); ErrorCode_NetworkProtocol for a type other than JPEG,
    // PAM or PNG; ErrorCode_ParameterOutOfRange for an unknown type; the readers' errors.
    std::unique_ptr<Velkora::ImageAccessor> DecodeAnswer(Velkora::MimeType& mime,
                                                         const std::string& answer,
                                                         const HttpHeaders& answerHeaders) const;

    std::string GetRequestUrl(const std::string& restRoot) const override;

    // The decoded image in a SuccessMessage.
    void EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                     const std::string& answer, const HttpHeaders& answerHeaders) const override;
  };
} // namespace VelkoraKrale
