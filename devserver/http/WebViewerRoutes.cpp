// The web-viewer plug-in's image route that the viewer reads its JPEG previews from:
// "/web-viewer/instances/jpeg{quality}-{instance}_{frame}".
#include "http/WebViewerRoutes.h"

#include "common/HttpError.h"
#include "dicom/InstanceFiles.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "images/ImageEncoder.h"
#include "images/ImageRenderer.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/ofstd/ofstd.h>

#include <cstdlib>

namespace KraleDevServer
{
  namespace
  {
    // Refuses an empty string, signs and spaces, some of which atoi or strtoul would let through,
    // and caps the length so that the later conversion cannot overflow.
    bool IsDecimal(const std::string& text, size_t maxDigits)
    {
      return !text.empty() && text.size() <= maxDigits &&
             text.find_first_not_of("0123456789") == std::string::npos;
    }
  } // namespace

  // Cuts at the first dash and the last underscore, so the instance part may itself hold both
  // characters: "jpeg95-a-b_c_2" gives quality 95, instance "a-b_c" and frame 2. The quality is
  // only checked to be one to three digits; its range is left to the caller.
  bool WebViewerRoutes::ParseName(int& quality, std::string& instance, unsigned int& frame,
                                  const std::string& name)
  {
    if (name.compare(0, 4, "jpeg") != 0)
      return false;
    const size_t dash = name.find('-', 4);
    const size_t underscore = name.rfind('_');
    if (dash == std::string::npos || underscore == std::string::npos || underscore < dash)
      return false;
    const std::string qualityText = name.substr(4, dash - 4);
    const std::string frameText = name.substr(underscore + 1);
    // Written before the checks below, so after a false return the instance may be changed while
    // quality and frame are not.
    instance = name.substr(dash + 1, underscore - dash - 1);
    if (!IsDecimal(qualityText, 3) || !IsDecimal(frameText, 9) || instance.empty())
      return false;
    quality = std::atoi(qualityText.c_str());
    // Nine digits at most, so the largest frame, 999999999, fits 32 bits.
    frame = static_cast<unsigned int>(std::strtoul(frameText.c_str(), nullptr, 10));
    return true;
  }

  Json::Value WebViewerRoutes::Encode(const PixelDataReader& reader, unsigned int frame,
                                      int quality)
  {
    RenderedImage image;
    Json::Value result(Json::objectValue);
    // Colour goes the native way whatever its bit depth; RenderColor then refuses anything but 8
    // bits. Signed 8-bit grayscale is stretched, since its negative values have no place in an
    // unsigned byte.
    const bool native =
        reader.GetSamplesPerPixel() == 3 || (reader.GetBitsAllocated() == 8 && !reader.IsSigned());
    if (native)
    {
      ImageRenderer::RenderNative8(image, reader, frame);
      result["Stretched"] = false;
    }
    else
    {
      int64_t low, high;
      // A frame of only 1000s ends up with low 1000 and high 1255, so its pixels encode as 0 and
      // map back to 1000. A flat 65535 gets 65280 to 65535 and encodes as 255.
      reader.GetRange(low, high, frame);
      if (low == high)
      {
        // A flat frame: with a range of 255 around its one value, the client's linear map gives
        // that value back exactly (with low equal to high it would keep the 8-bit values).
        if (high + 255 <= 65535)
          high = low + 255;
        else
          low = high - 255;
      }
      ImageRenderer::RenderStretched8(image, reader, frame, low, high);
      result["Stretched"] = true;
      result["StretchLow"] = Json::Int64(low);
      result["StretchHigh"] = Json::Int64(high);
    }

    const std::string jpeg = ImageEncoder::EncodeJpeg(image, quality);
    OFString base64;
    OFStandard::encodeBase64(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                             base64);
    result["PixelData"] = base64.c_str();
    result["Compression"] = "Jpeg";
    result["IsSigned"] = reader.IsSigned();
    result["Width"] = image.width;
    result["Height"] = image.height;

    Json::Value answer(Json::objectValue);
    answer["Velkora"] = result;
    return answer;
  }

  // Returns false only for a path that is not this route's. From there on the request is either
  // answered or ends in an exception.
  bool WebViewerRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.size() != 3 || segments[0] != "web-viewer" || segments[1] != "instances")
      return false;
    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    int quality;
    std::string instanceId;
    unsigned int frame;
    if (!ParseName(quality, instanceId, frame, segments[2]))
      throw HttpError::BadRequest("Expected jpeg{quality}-{instance}_{frame}, got " + segments[2]);
    // Tested here as well as in EncodeJpeg, so that a bad quality is refused before the file is
    // loaded.
    if (quality < 1 || quality > 100)
      throw HttpError(400, 3, "JPEG quality must be between 1 and 100");

    DicomResource instance;
    // The reader keeps pointers into this file's data set, so the file must stay alive until
    // Encode has returned.
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, instanceId);
    const PixelDataReader reader(*file->getDataset());
    // Frames count from 0. GetSample does no bounds check of its own, so this test must come
    // before any pixel is read.
    if (frame >= reader.GetFrameCount())
      throw HttpError::NotFound("No frame " + std::to_string(frame) + " in instance " + instanceId);
    response.AnswerJson(Encode(reader, frame, quality));
    return true;
  }
} // namespace KraleDevServer
