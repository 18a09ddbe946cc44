// Toolbox functions that deal with bytes: ASCII and UTF-8, character sets, ISO/IEC 2022 escapes,
// digests, Base64 and data URIs, UUIDs and the UIDs derived from them.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/CharsetConverter.h"
#include "Toolbox/Md5.h"

#include <boost/uuid/detail/sha1.hpp>

#include <cstdio>
#include <cstring>

#if defined(__EMSCRIPTEN__)
#include <unistd.h> // getentropy, which Emscripten backs with crypto.getRandomValues
#else
#include <uuid/uuid.h>
#endif

namespace Velkora
{
  namespace
  {
    // The "C" locale's classes, spelled out: the process locale must not change what is ASCII.
    inline bool IsAsciiControl(uint8_t c)
    {
      return c < 0x20 || c == 0x7F;
    }

    inline bool IsAsciiSpace(uint8_t c)
    {
      return c == ' ' || (c >= '\t' && c <= '\r');
    }

    inline bool IsAsciiAlnum(uint8_t c)
    {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    inline bool IsAcceptedAscii(uint8_t c)
    {
      return c != 0 && c < 0x80 && (c == '\n' || !IsAsciiControl(c));
    }

    inline bool IsUtf8Continuation(uint8_t c)
    {
      return (c & 0xC0) == 0x80;
    }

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

    const char kLowerHexDigits[] = "0123456789abcdef";

    void AppendHex(std::string& target, const uint8_t* bytes, size_t count)
    {
      for (size_t i = 0; i < count; i++)
      {
        target.push_back(kLowerHexDigits[bytes[i] >> 4]);
        target.push_back(kLowerHexDigits[bytes[i] & 0x0F]);
      }
    }

    void FillRandomBytes(uint8_t* bytes, size_t count)
    {
#if defined(__EMSCRIPTEN__)
      if (getentropy(bytes, count) != 0)
      {
        throw VelkoraException(ErrorCode_InternalError, "No source of random bytes", true);
      }
#else
      uuid_t uuid;
      uuid_generate_random(uuid);
      memcpy(bytes, uuid, count < sizeof(uuid) ? count : sizeof(uuid));
#endif
    }

    // Keeps every well-formed character and drops the rest: a sequence that turns out to be
    // malformed goes together with the byte that showed it (a lead byte and the non-continuation
    // byte after it), and so does an overlong form, a surrogate or a value above U+10FFFF.
    std::string KeepWellFormedUtf8(const std::string& source)
    {
      std::string result;
      result.reserve(source.size());

      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source.data());
      const size_t size = source.size();
      size_t i = 0;
      while (i < size)
      {
        const uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
          result.push_back(static_cast<char>(lead));
          i++;
          continue;
        }

        size_t trailing;
        uint32_t codePoint;
        uint32_t smallest;
        if (lead >= 0xC2 && lead <= 0xDF)
        {
          trailing = 1;
          codePoint = lead & 0x1F;
          smallest = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
          trailing = 2;
          codePoint = lead & 0x0F;
          smallest = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
          trailing = 3;
          codePoint = lead & 0x07;
          smallest = 0x10000;
        }
        else
        {
          i++; // Not a lead byte: dropped alone.
          continue;
        }

        const size_t start = i;
        bool complete = true;
        i++;
        for (size_t k = 0; k < trailing; k++)
        {
          if (i >= size)
          {
            complete = false;
            break;
          }
          const uint8_t next = bytes[i++];
          if (!IsUtf8Continuation(next))
          {
            complete = false;
            break;
          }
          codePoint = (codePoint << 6) | (next & 0x3F);
        }

        if (complete && codePoint >= smallest && codePoint <= 0x10FFFF &&
            !(codePoint >= 0xD800 && codePoint <= 0xDFFF))
        {
          result.append(source, start, i - start);
        }
      }

      return result;
    }

    // The bytes after ESC of the single shifts (N, O) and the locking shifts (n, o, |, }, ~).
    inline bool IsShiftFinal(char c)
    {
      return c == 'N' || c == 'O' || c == 'n' || c == 'o' || c == '|' || c == '}' || c == '~';
    }

    // The length of an ISO/IEC 2022 escape sequence starting with ESC at `i`: ESC, one or more
    // intermediate bytes (0x20-0x2F), one final byte (0x30-0x7F). Zero if there is none.
    size_t GetEscapeSequenceLength(const std::string& source, size_t i)
    {
      size_t j = i + 1;
      while (j < source.size() && static_cast<uint8_t>(source[j]) >= 0x20 &&
             static_cast<uint8_t>(source[j]) <= 0x2F)
      {
        j++;
      }

      if (j == i + 1 || j >= source.size())
      {
        return 0;
      }

      const uint8_t final = static_cast<uint8_t>(source[j]);
      return (final >= 0x30 && final <= 0x7F) ? (j + 1 - i) : 0;
    }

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

    // With `isUtf8`, the text is UTF-8 already, where a 0x8E or 0x8F byte is the last byte of
    // a character (U+040E is D0 8E) and never a single shift: removing it with the ESC N or
    // ESC O after it would cut that character in two.
    void RemoveEscapes(std::string& target, const std::string& source, bool isUtf8)
    {
      static const char kEscape = '\x1b';

      target.clear();
      target.reserve(source.size());

      size_t i = 0;
      while (i < source.size())
      {
        const char c = source[i];
        const size_t remaining = source.size() - i;

        if (c == '\x0e' || c == '\x0f')
        {
          i += 1; // Shift out, shift in
        }
        else if (c == kEscape && remaining >= 2 && IsShiftFinal(source[i + 1]))
        {
          i += 2; // Single shifts and locking shifts
        }
        else if (!isUtf8 && remaining >= 3 &&
                 ((c == '\x8e' && source[i + 1] == kEscape && source[i + 2] == 'N') ||
                  (c == '\x8f' && source[i + 1] == kEscape && source[i + 2] == 'O')))
        {
          i += 3; // Single shifts written in their 8-bit and 7-bit forms at once
        }
        else
        {
          const size_t sequence = (c == kEscape) ? GetEscapeSequenceLength(source, i) : 0;
          if (sequence > 0)
          {
            i += sequence;
          }
          else
          {
            target.push_back(c);
            i += 1;
          }
        }
      }
    }
  } // namespace

  namespace Toolbox
  {
    bool IsAsciiString(const void* data, size_t size)
    {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
      for (size_t i = 0; i < size; i++)
      {
        if (!IsAcceptedAscii(bytes[i]))
        {
          return false;
        }
      }
      return true;
    }

    bool IsAsciiString(const std::string& s)
    {
      return IsAsciiString(s.data(), s.size());
    }

    std::string ConvertToAscii(const std::string& source)
    {
      std::string result;
      result.reserve(source.size());
      for (char c : source)
      {
        if (IsAcceptedAscii(static_cast<uint8_t>(c)))
        {
          result.push_back(c);
        }
      }
      return result;
    }

    void Utf8ToUnicodeCharacter(uint32_t& unicode, size_t& length, const std::string& utf8,
                                size_t position)
    {
      if (position >= utf8.size())
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }

      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8.data()) + position;
      const size_t available = utf8.size() - position;

      if (bytes[0] < 0x80)
      {
        unicode = bytes[0];
        length = 1;
      }
      else if ((bytes[0] & 0xE0) == 0xC0 && available >= 2 && IsUtf8Continuation(bytes[1]))
      {
        unicode = (static_cast<uint32_t>(bytes[0] & 0x1F) << 6) | (bytes[1] & 0x3F);
        length = 2;
      }
      else if ((bytes[0] & 0xF0) == 0xE0 && available >= 3 && IsUtf8Continuation(bytes[1]) &&
               IsUtf8Continuation(bytes[2]))
      {
        unicode = (static_cast<uint32_t>(bytes[0] & 0x0F) << 12) |
                  (static_cast<uint32_t>(bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F);
        length = 3;
      }
      else if ((bytes[0] & 0xF8) == 0xF0 && available >= 4 && IsUtf8Continuation(bytes[1]) &&
               IsUtf8Continuation(bytes[2]) && IsUtf8Continuation(bytes[3]))
      {
        unicode = (static_cast<uint32_t>(bytes[0] & 0x07) << 18) |
                  (static_cast<uint32_t>(bytes[1] & 0x3F) << 12) |
                  (static_cast<uint32_t>(bytes[2] & 0x3F) << 6) | (bytes[3] & 0x3F);
        length = 4;
      }
      else
      {
        throw VelkoraException(ErrorCode_BadFileFormat, "Invalid UTF-8 string", false);
      }
    }

    void RemoveIso2022EscapeSequences(std::string& target, const std::string& source)
    {
      RemoveEscapes(target, source, false);
    }

    const char* GetCharsetName(Encoding encoding)
    {
      switch (encoding)
      {
      case Encoding_Ascii:
        return "ASCII";
      case Encoding_Utf8:
        return "UTF-8";
      case Encoding_Latin1:
        return "ISO-8859-1";
      case Encoding_Latin2:
        return "ISO-8859-2";
      case Encoding_Latin3:
        return "ISO-8859-3";
      case Encoding_Latin4:
        return "ISO-8859-4";
      case Encoding_Latin5:
        return "ISO-8859-9";
      case Encoding_Cyrillic:
        return "ISO-8859-5";
      case Encoding_Windows1251:
        return "WINDOWS-1251";
      case Encoding_Arabic:
        return "ISO-8859-6";
      case Encoding_Greek:
        return "ISO-8859-7";
      case Encoding_Hebrew:
        return "ISO-8859-8";
      case Encoding_Thai:
        return "TIS620.2533-0";
      case Encoding_Japanese:
        return "SHIFT-JIS";
      case Encoding_Chinese:
        return "GB18030";
      case Encoding_JapaneseKanji:
        return "JIS";
      case Encoding_Korean:
        return "ISO-IR-149";
      case Encoding_SimplifiedChinese:
        return "GB2312";
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    std::string ConvertToUtf8(const std::string& source, Encoding sourceEncoding,
                              bool hasCodeExtensions)
    {
      if (sourceEncoding == Encoding_Ascii)
      {
        return ConvertToAscii(source);
      }

      // Raises for an encoding outside the enumeration, before anything is converted.
      const char* charset = GetCharsetName(sourceEncoding);

      std::string converted;
      if (sourceEncoding == Encoding_Utf8)
      {
        converted = KeepWellFormedUtf8(source);
      }
      else
      {
        std::string error;
        if (!CharsetConverter::ConvertToUtf8(converted, error, source, charset))
        {
          LOG(INFO) << "Cannot convert a string from " << charset << " to UTF-8, keeping its "
                    << "ASCII characters only: " << error;
          return ConvertToAscii(source);
        }
      }

      if (hasCodeExtensions)
      {
        std::string stripped;
        RemoveEscapes(stripped, converted, true);
        return stripped;
      }
      else
      {
        return converted;
      }
    }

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
      AppendHex(result, digest, sizeof(digest));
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
      AppendHex(result, digest, sizeof(digest));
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

    std::string GenerateUuid()
    {
      uint8_t bytes[16];
      FillRandomBytes(bytes, sizeof(bytes));

      // RFC 4122: version 4 (random) in the high nibble of byte 6, variant 10 in byte 8.
      bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
      bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);

      std::string result;
      result.reserve(36);
      AppendHex(result, bytes, 4);
      result.push_back('-');
      AppendHex(result, bytes + 4, 2);
      result.push_back('-');
      AppendHex(result, bytes + 6, 2);
      result.push_back('-');
      AppendHex(result, bytes + 8, 2);
      result.push_back('-');
      AppendHex(result, bytes + 10, 6);
      return result;
    }

    bool IsUuid(const std::string& str)
    {
      if (str.size() != 36)
      {
        return false;
      }

      for (size_t i = 0; i < 36; i++)
      {
        const uint8_t c = static_cast<uint8_t>(str[i]);
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash ? (c != '-') : !IsAsciiAlnum(c))
        {
          return false;
        }
      }
      return true;
    }

    bool StartsWithUuid(const std::string& str)
    {
      if (str.size() < 36)
      {
        return false;
      }
      else if (str.size() == 36)
      {
        return IsUuid(str);
      }
      else
      {
        return IsAsciiSpace(static_cast<uint8_t>(str[36])) && IsUuid(str.substr(0, 36));
      }
    }

    std::string LargeHexadecimalToDecimal(const std::string& hex)
    {
      std::vector<uint8_t> digits(1, 0); // Decimal digits, least significant first

      for (char c : hex)
      {
        uint32_t carry;
        if (c >= '0' && c <= '9')
        {
          carry = c - '0';
        }
        else if (c >= 'a' && c <= 'f')
        {
          carry = c - 'a' + 10;
        }
        else if (c >= 'A' && c <= 'F')
        {
          carry = c - 'A' + 10;
        }
        else
        {
          throw VelkoraException(ErrorCode_ParameterOutOfRange, "Not an hexadecimal number", false);
        }

        for (uint8_t& digit : digits)
        {
          const uint32_t value = digit * 16u + carry;
          digit = static_cast<uint8_t>(value % 10);
          carry = value / 10;
        }

        while (carry != 0)
        {
          digits.push_back(static_cast<uint8_t>(carry % 10));
          carry /= 10;
        }
      }

      std::string result;
      result.reserve(digits.size());
      for (auto it = digits.rbegin(); it != digits.rend(); ++it)
      {
        result.push_back(static_cast<char>('0' + *it));
      }
      return result;
    }

    std::string GenerateDicomPrivateUniqueIdentifier()
    {
      const std::string uuid = GenerateUuid();

      std::string hex;
      hex.reserve(32);
      for (char c : uuid)
      {
        if (c != '-')
        {
          hex.push_back(c);
        }
      }

      return "2.25." + LargeHexadecimalToDecimal(hex);
    }
  } // namespace Toolbox
} // namespace Velkora
