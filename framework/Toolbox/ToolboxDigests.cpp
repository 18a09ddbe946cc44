// Toolbox functions that digest bytes: MD5 and SHA-1, and the test for a SHA-1 text.
#include "Toolbox/Toolbox.h"

#include "Toolbox/Md5.h"
#include "Toolbox/ToolboxInternals.h"

#include <boost/uuid/detail/sha1.hpp>

namespace Velkora
{
  namespace
  {
    using ToolboxInternals::AppendLowerHex;
    using ToolboxInternals::IsAsciiAlnum;
    using ToolboxInternals::IsAsciiSpace;
  } // namespace

  namespace Toolbox
  {
    void ComputeMD5(std::string& result, const void* data, size_t size)
    {
      Md5 md5;
      if (size > 0)
      {
        md5.Append(data, size);
      }

      uint8_t digest[16];
      md5.Finish(digest);

      result.clear();
      result.reserve(32);
      AppendLowerHex(result, digest, sizeof(digest));
    }

    void ComputeMD5(std::string& result, const std::string& data)
    {
      ComputeMD5(result, data.data(), data.size());
    }

    void ComputeMD5(std::string& result, const std::set<std::string>& data)
    {
      Md5 md5;
      for (const std::string& item : data)
      {
        md5.Append(item.data(), item.size());
      }

      uint8_t digest[16];
      md5.Finish(digest);

      result.clear();
      result.reserve(32);
      AppendLowerHex(result, digest, sizeof(digest));
    }

    void ComputeSHA1(std::string& result, const void* data, size_t size)
    {
      boost::uuids::detail::sha1 sha1;
      if (size > 0)
      {
        sha1.process_bytes(data, size);
      }

      unsigned int digest[5];
      sha1.get_digest(digest);

      char text[45];
      snprintf(text, sizeof(text), "%08x-%08x-%08x-%08x-%08x", digest[0], digest[1], digest[2],
               digest[3], digest[4]);
      result.assign(text, 44);
    }

    void ComputeSHA1(std::string& result, const std::string& data)
    {
      ComputeSHA1(result, data.data(), data.size());
    }

    bool IsSHA1(const void* data, size_t size)
    {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
      size_t start = 0;
      size_t end = size;
      while (start < end && (bytes[start] == 0 || IsAsciiSpace(bytes[start])))
      {
        start++;
      }
      while (end > start && (bytes[end - 1] == 0 || IsAsciiSpace(bytes[end - 1])))
      {
        end--;
      }

      if (end - start != 44)
      {
        return false;
      }

      for (size_t i = 0; i < 44; i++)
      {
        const uint8_t c = bytes[start + i];
        const bool dash = (i == 8 || i == 17 || i == 26 || i == 35);
        if (dash ? (c != '-') : !IsAsciiAlnum(c))
        {
          return false;
        }
      }
      return true;
    }

    bool IsSHA1(const std::string& s)
    {
      return IsSHA1(s.data(), s.size());
    }
  } // namespace Toolbox
} // namespace Velkora
