// Test option of the development server: failing a share of the image requests on purpose.
#include "http/ImageFaults.h"

#include <vector>

namespace KraleDevServer
{
  namespace
  {
    // FNV-1a, then a 64-bit finalizer: the low bits of FNV alone follow the last characters too
    // closely (consecutive instance identifiers would fail in patterns).
    uint64_t Hash(uint64_t seed, const std::string& text)
    {
      uint64_t hash = 14695981039346656037ull ^ seed;
      for (unsigned char c : text)
      {
        hash ^= c;
        hash *= 1099511628211ull;
      }
      hash ^= hash >> 33;
      hash *= 0xff51afd7ed558ccdull;
      hash ^= hash >> 33;
      hash *= 0xc4ceb9fe1a85ec53ull;
      hash ^= hash >> 33;
      return hash;
    }

    std::vector<std::string> SplitPath(const std::string& uri)
    {
      std::vector<std::string> segments;
      const std::string path = uri.substr(0, uri.find('?'));
      size_t start = 1;
      while (start <= path.size())
      {
        const size_t end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
          break;
        start = end + 1;
      }
      return segments;
    }

    bool IsRenderedImage(const std::string& kind)
    {
      return kind == "preview" || kind == "image-uint16" || kind == "image-int16";
    }
  } // namespace

  ImageFaults::ImageFaults(unsigned int percent, uint64_t seed)
      : percent_(percent > 100 ? 100 : percent), seed_(seed)
  {
  }

  bool ImageFaults::IsImageUri(const std::string& uri)
  {
    if (uri.empty() || uri[0] != '/')
      return false;
    const std::vector<std::string> segments = SplitPath(uri);
    if (segments.size() >= 3 && segments[0] == "web-viewer" && segments[1] == "instances")
      return segments[2].compare(0, 4, "jpeg") == 0;
    if (segments.empty() || segments[0] != "instances")
      return false;
    return (segments.size() == 3 && IsRenderedImage(segments[2])) ||
           (segments.size() == 5 && segments[2] == "frames" && IsRenderedImage(segments[4]));
  }

  ImageFaults::Fate ImageFaults::Decide(const std::string& uri) const
  {
    if (percent_ == 0 || !IsImageUri(uri))
      return Fate_Serve;
    const uint64_t hash = Hash(seed_, uri);
    if (hash % 100 >= percent_)
      return Fate_Serve;
    // Bits independent of the share's: half the failures of each kind, whatever the share.
    return (hash >> 32) & 1 ? Fate_CutShort : Fate_Error;
  }
} // namespace KraleDevServer
