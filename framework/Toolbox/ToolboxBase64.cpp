// Toolbox functions for Base64 and the data URIs that carry it.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"

#include <cstring>

namespace Velkora
{
  namespace
  {
    const char kBase64Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    // Value of each byte in a Base64 text: 0-63 for the alphabet, kBase64Padding for "=" and
    // kBase64Invalid for everything else, so that one OR of four lookups tells whether a quad
    // can take the fast path.
    const uint8_t kBase64Padding = 0x40;
    const uint8_t kBase64Invalid = 0x80;

    // Besides, for the fast path, one table per position in a quad holding the character's six
    // bits already moved to where they land in the three output bytes (byte 0 lowest), so that
    // a quad decodes with four lookups and three ORs. A character outside the alphabet (or "=")
    // sets bit 24 there, which no valid quad reaches.
    const uint32_t kBase64QuadStop = 0x01FFFFFF;

    struct Base64DecodingTable
    {
      uint8_t values[256];
      uint32_t quad[4][256];

      Base64DecodingTable()
      {
        memset(values, kBase64Invalid, sizeof(values));
        for (int position = 0; position < 4; position++)
        {
          for (int c = 0; c < 256; c++)
          {
            quad[position][c] = kBase64QuadStop;
          }
        }

        for (uint32_t i = 0; i < 64; i++)
        {
          const uint8_t c = static_cast<uint8_t>(kBase64Alphabet[i]);
          values[c] = static_cast<uint8_t>(i);
          quad[0][c] = i << 2;
          quad[1][c] = (i >> 4) | ((i & 0x0F) << 12);
          quad[2][c] = ((i >> 2) << 8) | ((i & 0x03) << 22);
          quad[3][c] = i << 16;
        }
        values[static_cast<uint8_t>('=')] = kBase64Padding;
      }
    };

    const Base64DecodingTable kBase64Decoding;

    // DecodeBase64 on a range of bytes, so that a data URI needs no copy of its payload. False
    // for a character outside the alphabet, `result` being then untouched.
    bool DecodeBase64Bytes(std::string& result, const uint8_t* in, size_t size)
    {
      const uint8_t* table = kBase64Decoding.values;
      const uint32_t(&quad)[4][256] = kBase64Decoding.quad;

      // Decoded aside, so that an invalid character found late leaves `result` untouched.
      std::string decoded;
      decoded.resize(size / 4 * 3 + 3);
      uint8_t* out = reinterpret_cast<uint8_t*>(&decoded[0]);

      // Whole quads of the alphabet, as long as they last.
      size_t i = 0;
      for (; i + 4 <= size; i += 4)
      {
        const uint32_t bytes =
            quad[0][in[i]] | quad[1][in[i + 1]] | quad[2][in[i + 2]] | quad[3][in[i + 3]];
        if (bytes >> 24)
        {
          break;
        }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // One store of four bytes, the fourth overwritten next time (`decoded` has room for it).
        memcpy(out, &bytes, 4);
#else
        out[0] = static_cast<uint8_t>(bytes);
        out[1] = static_cast<uint8_t>(bytes >> 8);
        out[2] = static_cast<uint8_t>(bytes >> 16);
#endif
        out += 3;
      }

      // Then one character at a time up to the first "=" (or invalid character) or the end.
      uint32_t bits = 0;
      unsigned int bitCount = 0;
      for (; i < size; i++)
      {
        const uint8_t value = table[in[i]];
        if (value & (kBase64Padding | kBase64Invalid))
        {
          break;
        }
        bits = (bits << 6) | value;
        bitCount += 6;
        if (bitCount >= 8)
        {
          bitCount -= 8;
          *out++ = static_cast<uint8_t>(bits >> bitCount);
          bits &= (1u << bitCount) - 1;
        }
      }

      // Nothing after the padding is decoded, but all of it must still be valid.
      for (; i < size; i++)
      {
        if (table[in[i]] & kBase64Invalid)
        {
          return false;
        }
      }

      decoded.resize(out - reinterpret_cast<uint8_t*>(&decoded[0]));
      result.swap(decoded);
      return true;
    }
  } // namespace

  namespace Toolbox
  {
    void EncodeBase64(std::string& result, const std::string& data)
    {
      result.clear();
      const size_t size = data.size();
      if (size == 0)
      {
        return;
      }

      result.resize(4 * ((size + 2) / 3));
      const uint8_t* in = reinterpret_cast<const uint8_t*>(data.data());
      char* out = &result[0];

      size_t i = 0;
      for (; i + 3 <= size; i += 3)
      {
        const uint32_t triple = (static_cast<uint32_t>(in[i]) << 16) |
                                (static_cast<uint32_t>(in[i + 1]) << 8) | in[i + 2];
        *out++ = kBase64Alphabet[(triple >> 18) & 0x3F];
        *out++ = kBase64Alphabet[(triple >> 12) & 0x3F];
        *out++ = kBase64Alphabet[(triple >> 6) & 0x3F];
        *out++ = kBase64Alphabet[triple & 0x3F];
      }

      if (i < size)
      {
        const bool two = (i + 1 < size);
        const uint32_t triple = (static_cast<uint32_t>(in[i]) << 16) |
                                (two ? static_cast<uint32_t>(in[i + 1]) << 8 : 0);
        *out++ = kBase64Alphabet[(triple >> 18) & 0x3F];
        *out++ = kBase64Alphabet[(triple >> 12) & 0x3F];
        *out++ = two ? kBase64Alphabet[(triple >> 6) & 0x3F] : '=';
        *out++ = '=';
      }
    }

    void DecodeBase64(std::string& result, const std::string& data)
    {
      if (!DecodeBase64Bytes(result, reinterpret_cast<const uint8_t*>(data.data()), data.size()))
      {
        throw VelkoraException(ErrorCode_BadFileFormat);
      }
    }

    void EncodeDataUriScheme(std::string& result, const std::string& mime,
                             const std::string& content)
    {
      std::string base64;
      EncodeBase64(base64, content);
      result.clear();
      result.reserve(5 + mime.size() + 8 + base64.size());
      result.append("data:").append(mime).append(";base64,").append(base64);
    }

    bool DecodeDataUriScheme(std::string& mime, std::string& content, const std::string& source)
    {
      // A full match of "data:([^;]+);base64,([a-zA-Z0-9=+/]*)". The MIME type cannot hold a
      // ";", so it ends at the first one and the pattern leaves no choice to make: a scan does
      // what the regular expression would, in linear time even on a huge image.
      static const char kPrefix[] = "data:";
      static const char kSeparator[] = ";base64,";
      const size_t prefixSize = sizeof(kPrefix) - 1;
      const size_t separatorSize = sizeof(kSeparator) - 1;

      if (source.compare(0, prefixSize, kPrefix) != 0)
      {
        return false;
      }

      const size_t semicolon = source.find(';', prefixSize);
      if (semicolon == std::string::npos || semicolon == prefixSize ||
          source.compare(semicolon, separatorSize, kSeparator) != 0)
      {
        return false;
      }

      // The payload's characters are exactly those DecodeBase64 accepts.
      const size_t payload = semicolon + separatorSize;
      std::string decoded;
      if (!DecodeBase64Bytes(decoded, reinterpret_cast<const uint8_t*>(source.data()) + payload,
                             source.size() - payload))
      {
        return false;
      }

      mime.assign(source, prefixSize, semicolon - prefixSize);
      content.swap(decoded);
      return true;
    }
  } // namespace Toolbox
} // namespace Velkora
