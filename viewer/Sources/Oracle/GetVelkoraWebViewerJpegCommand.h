// A JPEG preview of one frame from the web-viewer plug-in, possibly stretched from a wider range
// of values into 8 bits.
#pragma once

#include "Oracle/OracleFetchCommand.h"

#include "Messages/OriginMessage.h"

#include "Core/Enumerations.h"
#include "Images/ImageAccessor.h"

#include <cstdint>
#include <memory>

namespace VelkoraKrale
{
  class GetVelkoraWebViewerJpegCommand : public OracleFetchCommand
  {
  public:
    class SuccessMessage : public OriginMessage<GetVelkoraWebViewerJpegCommand>
    {
      KRALE_MESSAGE(__FILE__, __LINE__);

    private:
      const Velkora::ImageAccessor& image_;

    public:
      SuccessMessage(const GetVelkoraWebViewerJpegCommand& command,
                     const Velkora::ImageAccessor& image)
          : OriginMessage(command), image_(image)
      {
      }

      // Valid during the delivery only: copy the pixels to keep them.
      const Velkora::ImageAccessor& GetImage() const { return image_; }
    };

  private:
    std::string instanceId_;
    unsigned int frame_;
    unsigned int quality_;
    Velkora::PixelFormat expectedFormat_;

    GetVelkoraWebViewerJpegCommand(const GetVelkoraWebViewerJpegCommand& other) = default;

  public:
    // Frame 0, quality 95, no header, 600 seconds, 8-bit grayscale expected.
    GetVelkoraWebViewerJpegCommand();

    Type GetKind() const override { return Type_GetVelkoraWebViewerJpeg; }

    IOracleCommand* Duplicate() const override { return new GetVelkoraWebViewerJpegCommand(*this); }

    void SetInstance(const std::string& instanceId) { instanceId_ = instanceId; }

    const std::string& GetInstanceId() const { return instanceId_; }

    // 0-based.
    void SetFrame(unsigned int frame) { frame_ = frame; }

    unsigned int GetFrame() const { return frame_; }

    // The JPEG quality the plug-in encodes with, from 1 to 100 (the plug-in refuses others).
    void SetQuality(unsigned int quality) { quality_ = quality; }

    unsigned int GetQuality() const { return quality_; }

    // The format of the decoded image: the JPEG's own 8 bits (Grayscale8, or RGB24 for a colour
    // frame), or the format that a stretched answer is widened into.
    void SetExpectedPixelFormat(Velkora::PixelFormat format) { expectedFormat_ = format; }

    Velkora::PixelFormat GetExpectedPixelFormat() const { return expectedFormat_; }

    // "/web-viewer/instances/jpeg" + quality + "-" + instance + "_" + frame, relative to the
    // REST root.
    std::string GetUri() const;

    // Reads the plug-in's JSON answer: ErrorCode_BadFileFormat when it is not the expected
    // object, or when a stretched answer's range is not a pair of 32-bit integers low <= high
    // that a 16-bit format can hold; ErrorCode_IncompatibleImageFormat when the JPEG does not
    // fit the expected format; the Base64 and JPEG readers' errors.
    std::unique_ptr<Velkora::ImageAccessor> DecodeAnswer(const std::string& answer) const;

    std::string GetRequestUrl(const std::string& restRoot) const override;

    // The decoded (and stretched) image in a SuccessMessage.
    void EmitSuccess(IMessageEmitter& emitter, const std::weak_ptr<IObserver>& receiver,
                     const std::string& answer, const HttpHeaders& answerHeaders) const override;

    // The image of the expected format whose values map the 8-bit values of `jpeg` linearly from
    // [0, 255] onto [low, high] (0 gives low and 255 gives high), computed in single precision,
    // rounded to the nearest integer and clamped to the format; a flat range (low == high)
    // keeps the 8-bit values, widened. `jpeg` must be 8-bit grayscale. Through a StretchTable:
    // the same values as the per-pixel computation, at a fraction of its cost.
    static std::unique_ptr<Velkora::ImageAccessor> Stretch(const Velkora::ImageAccessor& jpeg,
                                                           Velkora::PixelFormat format, int32_t low,
                                                           int32_t high);
  };
} // namespace VelkoraKrale
