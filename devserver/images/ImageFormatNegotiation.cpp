// Picks the encoding of a rendered image from the request's "Accept" header.
#include "images/ImageFormatNegotiation.h"

#include "common/HttpError.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace KraleDevServer
{
  namespace
  {
    // Strips spaces and tabs only; a text of nothing else comes back empty, which ParseAccept uses
    // to drop blank entries.
    std::string Trim(const std::string& text)
    {
      const size_t first = text.find_first_not_of(" \t");
      if (first == std::string::npos)
        return std::string();
      const size_t last = text.find_last_not_of(" \t");
      return text.substr(first, last - first + 1);
    }

    std::string Lower(std::string text)
    {
      // The lambda takes an unsigned char because tolower is undefined for negative char values.
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return text;
    }

    struct Range
    {
      std::string type;
      double quality;
    };

    // Keeps the header's order, which Choose uses to settle ties. "image/jpeg;q=0.8, IMAGE/PNG"
    // gives image/jpeg with 0.8, then image/png with 1. An empty header gives an empty list.
    std::vector<Range> ParseAccept(const std::string& accept)
    {
      std::vector<Range> ranges;
      size_t start = 0;
      while (start <= accept.size())
      {
        const size_t comma = accept.find(',', start);
        const std::string piece =
            accept.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t semicolon = piece.find(';');
        Range range;
        // Without a semicolon the length is npos, and the whole piece is taken as the type.
        range.type = Lower(Trim(piece.substr(0, semicolon)));
        range.quality = 1.0;
        if (semicolon != std::string::npos)
        {
          const std::string parameters = Lower(piece.substr(semicolon + 1));
          const size_t q = parameters.find("q=");
          // strtod stops at the first character that is not part of the number, so further
          // parameters do no harm; text that is no number at all gives 0.
          if (q != std::string::npos)
            range.quality = std::strtod(parameters.c_str() + q + 2, nullptr);
        }
        if (!range.type.empty())
          ranges.push_back(range);
        if (comma == std::string::npos)
          break;
        start = comma + 1;
      }
      return ranges;
    }
  } // namespace

  const char* ImageFormatNegotiation::GetMimeType(ImageFormat format)
  {
    switch (format)
    {
    case ImageFormat_Pam:
      return "image/x-portable-arbitrarymap";
    case ImageFormat_Jpeg:
      return "image/jpeg";
    // Covers PNG and keeps a return value for any other number.
    default:
      return "image/png";
    }
  }

  ImageFormat ImageFormatNegotiation::Choose(const std::string& accept, bool jpegPossible)
  {
    const std::vector<Range> ranges = ParseAccept(accept);
    if (ranges.empty())
      return ImageFormat_Png;

    const ImageFormat candidates[] = {ImageFormat_Png, ImageFormat_Pam, ImageFormat_Jpeg};
    bool found = false;
    ImageFormat best = ImageFormat_Png;
    double bestQuality = 0;
    size_t bestRank = 0;
    for (ImageFormat format : candidates)
    {
      if (format == ImageFormat_Jpeg && !jpegPossible)
        continue;
      // The most specific range naming the format decides its quality.
      double quality = -1;
      size_t rank = 0;
      int specificity = -1;
      for (size_t i = 0; i < ranges.size(); i++)
      {
        const std::string& type = ranges[i].type;
        const int level =
            (type == GetMimeType(format)) ? 2 : (type == "image/*" ? 1 : (type == "*/*" ? 0 : -1));
        // Strictly greater, so of two ranges equally specific for this format the first one
        // counts.
        if (level > specificity)
        {
          specificity = level;
          quality = ranges[i].quality;
          rank = (level == 2) ? i : ranges.size() + 1;
        }
      }
      if (specificity < 0 || quality <= 0)
        continue;
      if (!found || quality > bestQuality || (quality == bestQuality && rank < bestRank))
      {
        found = true;
        best = format;
        bestQuality = quality;
        bestRank = rank;
      }
    }
    // Clients that name none of our formats still get an image: PNG, the default answer.
    return found ? best : ImageFormat_Png;
  }
} // namespace KraleDevServer
