// The rendered images of an instance: "/instances/{id}/preview", "image-uint16", "image-int16", and
// the same under "/instances/{id}/frames/{n}/".
#include "http/ImageRoutes.h"

#include "common/HttpError.h"
#include "dicom/InstanceFiles.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "images/ImageEncoder.h"
#include "images/ImageFormatNegotiation.h"
#include "images/ImageRenderer.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstdlib>

namespace KraleDevServer
{
  namespace
  {
    // Turns a GET for an instance, or for one of its frames, into an encoded picture. Handle
    // matches the path, chooses the output format from the Accept header, loads the DICOM file and
    // has RenderFrame fill a RenderedImage, which it then encodes. RenderFrame picks the windowed
    // preview or one of the two 16-bit renderings by the route's name and reports what it cannot
    // do by throwing HttpError. Handle turns a 415 from rendering into the placeholder picture and
    // lets other errors travel on to its caller.
    bool IsKind(const std::string& text)
    {
      return text == "preview" || text == "image-uint16" || text == "image-int16";
    }

    // Center and width count only as a pair, and only with a width above 1; otherwise the defaults
    // of PreviewWindow stay and the rescale tags are not read. For a tag with several values,
    // findAndGetFloat64 takes the first.
    ImageRenderer::PreviewWindow ReadWindow(DcmDataset& dataset)
    {
      ImageRenderer::PreviewWindow window;
      Float64 center, width;
      if (dataset.findAndGetFloat64(DCM_WindowCenter, center).good() &&
          dataset.findAndGetFloat64(DCM_WindowWidth, width).good() && width > 1)
      {
        window.hasWindow = true;
        window.center = center;
        window.width = width;
        Float64 value;
        // A slope of 0 would map all stored values to one number, so it is ignored and the default
        // slope stays.
        if (dataset.findAndGetFloat64(DCM_RescaleSlope, value).good() && value != 0)
          window.slope = value;
        if (dataset.findAndGetFloat64(DCM_RescaleIntercept, value).good())
          window.intercept = value;
      }
      return window;
    }
  } // namespace

  void ImageRoutes::AnswerUnsupported(RestResponse& response)
  {
    RenderedImage placeholder;
    placeholder.Allocate(RenderedFormat_Grayscale8, 64, 64);
    // A grey square with a dark cross, so that an explorer shows something recognisable.
    for (unsigned int y = 0; y < 64; y++)
    {
      // Pixels are stored row by row. Row y is dark at x = y and x = 63 - y: row 10 at columns 10
      // and 53.
      for (unsigned int x = 0; x < 64; x++)
        placeholder.pixels[y * 64 + x] = (x == y || x + y == 63) ? 40 : 160;
    }
    response.Answer(ImageEncoder::EncodePng(placeholder), "image/png");
    response.AddHeader("Content-Disposition", "filename=\"unsupported.png\"");
  }

  bool ImageRoutes::RenderFrame(RenderedImage& target, DcmDataset& dataset, const std::string& kind,
                                unsigned int frame)
  {
    if (!IsKind(kind))
      return false;
    const PixelDataReader reader(dataset);
    // Frames count from 0: an instance with 10 frames accepts 0 to 9.
    if (frame >= reader.GetFrameCount())
      throw HttpError::NotFound("No frame " + std::to_string(frame) +
                                " in this instance, which has " +
                                std::to_string(reader.GetFrameCount()));
    if (kind == "preview")
      ImageRenderer::RenderPreview(target, reader, frame, ReadWindow(dataset));
    else if (kind == "image-uint16")
      ImageRenderer::RenderUnsigned16(target, reader, frame);
    else
      ImageRenderer::RenderSigned16(target, reader, frame);
    return true;
  }

  bool ImageRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.empty() || segments[0] != "instances")
      return false;

    std::string kind;
    unsigned int frame = 0;
    if (segments.size() == 3 && IsKind(segments[2]))
      kind = segments[2];
    else if (segments.size() == 5 && segments[2] == "frames" && IsKind(segments[4]))
    {
      kind = segments[4];
      const std::string& text = segments[3];
      // Digits only, at most nine of them: the largest, 999999999, fits a 32-bit unsigned int, so
      // neither strtoul nor the cast can overflow. A sign or a space gives a 400, while "007" is
      // frame 7.
      if (text.empty() || text.size() > 9 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        throw HttpError::BadRequest("Not a frame number: " + text);
      frame = static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 10));
    }
    else
      return false;

    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    // Negotiated first: a client that accepts none of the formats learns so even for an
    // instance without pixels.
    const ImageFormat format =
        ImageFormatNegotiation::Choose(request.GetHeader("accept"), kind == "preview");

    DicomResource instance;
    // The dataset rendered below belongs to this object, which must therefore outlive the call to
    // RenderFrame.
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, segments[1]);

    RenderedImage image;
    try
    {
      // The result can be ignored, since IsKind has already accepted the kind.
      RenderFrame(image, *file->getDataset(), kind, frame);
    }
    catch (const HttpError& error)
    {
      if (error.GetStatus() != 415)
        throw;
      // The placeholder is a PNG even when another format was negotiated.
      AnswerUnsupported(response);
      return true;
    }

    switch (format)
    {
    case ImageFormat_Pam:
      response.Answer(ImageEncoder::EncodePam(image), ImageFormatNegotiation::GetMimeType(format));
      break;
    case ImageFormat_Jpeg:
      response.Answer(ImageEncoder::EncodeJpeg(image, 90),
                      ImageFormatNegotiation::GetMimeType(format));
      break;
    default:
      response.Answer(ImageEncoder::EncodePng(image), ImageFormatNegotiation::GetMimeType(format));
      break;
    }
    return true;
  }
} // namespace KraleDevServer
