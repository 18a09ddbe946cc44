// Decoder of the PAM format of the Netpbm family.
#include "Images/PamReader.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace Velkora
{
  namespace
  {
    const char* const END_OF_HEADER = "ENDHDR\n";
    const size_t END_OF_HEADER_LENGTH = 7;

    // Decimal digits only (an optional minus sign is recognised so that a negative value is
    // refused as such); values that do not fit 64 bits are not numbers this reader can use.
    uint64_t ParseNonNegativeInteger(const std::string& value)
    {
      size_t start = 0;
      if (!value.empty() && value[0] == '-')
      {
        start = 1;
      }
      if (start == value.size())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      uint64_t result = 0;
      for (size_t i = start; i < value.size(); i++)
      {
        const char c = value[i];
        if (c < '0' || c > '9')
        {
          throw VelkoraException(ErrorCode_BadFileFormat);
        }
        const unsigned int digit = static_cast<unsigned int>(c - '0');
        if (result > (std::numeric_limits<uint64_t>::max() - digit) / 10)
        {
          throw VelkoraException(ErrorCode_BadFileFormat);
        }
        result = result * 10 + digit;
      }

      if (start == 1 && result != 0)
      {
        throw VelkoraException(ErrorCode_BadFileFormat); // Negative
      }
      return result;
    }

    uint64_t ReadInteger(const std::map<std::string, std::string>& header, const char* key)
    {
      std::map<std::string, std::string>::const_iterator found = header.find(key);
      if (found == header.end())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      return ParseNonNegativeInteger(found->second);
    }

    // A width or height must fit the 32-bit fields of a view.
    unsigned int ReadDimension(const std::map<std::string, std::string>& header, const char* key)
    {
      const uint64_t value = ReadInteger(header, key);
      if (value > std::numeric_limits<unsigned int>::max())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
      return static_cast<unsigned int>(value);
    }

    void ParseHeader(std::map<std::string, std::string>& target, const std::string& header)
    {
      target.clear();

      std::vector<std::string> lines;
      Toolbox::TokenizeString(lines, header, '\n');
      if (lines.size() < 2 || lines.front() != "P7" || !lines.back().empty())
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }

      for (size_t i = 1; i + 1 < lines.size(); i++)
      {
        std::vector<std::string> tokens;
        Toolbox::TokenizeString(tokens, lines[i], ' ');
        if (tokens.size() != 2)
        {
          throw VelkoraException(ErrorCode_BadFileFormat);
        }
        target[tokens[0]] = tokens[1];
      }
    }

    void GetPixelFormat(PixelFormat& format, unsigned int& bytesPerSample,
                        const std::string& tupleType, uint64_t depth, uint64_t maxValue)
    {
      if (tupleType == "GRAYSCALE" && depth == 1 && maxValue == 255)
      {
        format = PixelFormat_Grayscale8;
        bytesPerSample = 1;
      }
      else if (tupleType == "GRAYSCALE" && depth == 1 && maxValue == 65535)
      {
        format = PixelFormat_Grayscale16;
        bytesPerSample = 2;
      }
      else if (tupleType == "RGB" && depth == 3 && maxValue == 255)
      {
        format = PixelFormat_RGB24;
        bytesPerSample = 1;
      }
      else if (tupleType == "RGB" && depth == 3 && maxValue == 65535)
      {
        format = PixelFormat_RGB48;
        bytesPerSample = 2;
      }
      else
      {
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    // PAM stores 16-bit samples most significant byte first; the framework keeps them in the
    // host's (little-endian) order. Through memcpy, as the rows need not be 2-byte aligned;
    // `target` may be `source` (in place).
    void SwapSamples(uint8_t* target, const uint8_t* source, size_t size)
    {
      for (size_t i = 0; i + 1 < size; i += 2)
      {
        uint16_t v;
        memcpy(&v, source + i, 2);
        v = static_cast<uint16_t>((v >> 8) | (v << 8));
        memcpy(target + i, &v, 2);
      }
    }
  } // namespace

  PamReader::PamReader(bool enforceAligned)
      : enforceAligned_(enforceAligned), alignedImageBuffer_(nullptr), alignedImageBufferSize_(0)
  {
  }

  PamReader::~PamReader()
  {
    ReleaseAlignedBuffer();
  }

  void PamReader::ReleaseAlignedBuffer()
  {
    free(alignedImageBuffer_);
    alignedImageBuffer_ = nullptr;
    alignedImageBufferSize_ = 0;
  }

  void PamReader::ParseContent(const std::string& content)
  {
    const size_t headerLength = content.find(END_OF_HEADER);
    if (content.empty() || headerLength == std::string::npos)
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    std::map<std::string, std::string> header;
    ParseHeader(header, content.substr(0, headerLength));

    const unsigned int width = ReadDimension(header, "WIDTH");
    const unsigned int height = ReadDimension(header, "HEIGHT");
    const uint64_t depth = ReadInteger(header, "DEPTH");
    const uint64_t maxValue = ReadInteger(header, "MAXVAL");

    std::map<std::string, std::string>::const_iterator tupleType = header.find("TUPLTYPE");
    if (tupleType == header.end())
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }

    PixelFormat format;
    unsigned int bytesPerSample;
    GetPixelFormat(format, bytesPerSample, tupleType->second, depth, maxValue);

    // Depth and sample size are at most 3 and 2 here, so the pitch fits 64 bits; pitch x height
    // may not, hence the division below instead of a product.
    const uint64_t pitch = static_cast<uint64_t>(width) * depth * bytesPerSample;
    const size_t pixelsOffset = headerLength + END_OF_HEADER_LENGTH;
    const uint64_t available = content.size() - pixelsOffset;
    const bool sizeMatches = (pitch == 0 || height == 0)
                                 ? (available == 0)
                                 : (available % pitch == 0 && available / pitch == height);
    if (!sizeMatches)
    {
      throw VelkoraException(ErrorCode_BadFileFormat);
    }
    if (pitch > std::numeric_limits<unsigned int>::max())
    {
      throw VelkoraException(ErrorCode_NotEnoughMemory); // Rows too long for a view
    }

    const size_t size = static_cast<size_t>(available);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(content.data()) + pixelsOffset;
    LOG(TRACE) << "PamReader::ParseContent() image address = " << static_cast<const void*>(source)
               << (reinterpret_cast<uintptr_t>(source) % 8 == 0 ? "" : " (not a multiple of 8!)");

    uint8_t* pixels = nullptr;
    if (enforceAligned_)
    {
      if (size != 0)
      {
        // Frames of a series share their size: the block of the previous frame is reused
        // (fresh pages from the system would cost more than the copy itself).
        if (size != alignedImageBufferSize_)
        {
          ReleaseAlignedBuffer();
          alignedImageBuffer_ = malloc(size);
          if (alignedImageBuffer_ == nullptr)
          {
            throw VelkoraException(ErrorCode_NotEnoughMemory);
          }
          alignedImageBufferSize_ = size;
        }
        pixels = static_cast<uint8_t*>(alignedImageBuffer_);
        // One pass: the copy and the change of byte order go together.
        if (bytesPerSample == 2)
        {
          SwapSamples(pixels, source, size);
        }
        else
        {
          memcpy(pixels, source, size);
        }
      }
    }
    else if (size != 0)
    {
      pixels = reinterpret_cast<uint8_t*>(&content_[pixelsOffset]);
      if (bytesPerSample == 2)
      {
        SwapSamples(pixels, pixels, size);
      }
    }

    AssignWritable(format, width, height, static_cast<unsigned int>(pitch), pixels);
  }

  void PamReader::ReadFromMemory(const std::string& content)
  {
    // The current view may point into the bytes about to be replaced: never leave it dangling,
    // even when the new content turns out to be invalid.
    AssignEmpty(PixelFormat_Grayscale8);

    if (enforceAligned_)
    {
      // The pixels are copied straight out of the caller's bytes into their own block: the
      // received content would only be stored to be emptied right after.
      std::string().swap(content_);
      ParseContent(content);
    }
    else
    {
      content_ = content;
      ParseContent(content_);
    }
  }
} // namespace Velkora
