// Toolbox functions on text bytes: ASCII and UTF-8, character sets and ISO/IEC 2022 escapes.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/CharsetConverter.h"
#include "Toolbox/ToolboxInternals.h"

#include <cstring>

namespace Velkora
{
  namespace
  {
    using ToolboxInternals::IsAsciiControl;

    inline bool IsAcceptedAscii(uint8_t c)
    {
      return c != 0 && c < 0x80 && (c == '\n' || !IsAsciiControl(c));
    }

    inline bool IsUtf8Continuation(uint8_t c)
    {
      return (c & 0xC0) == 0x80;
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
  } // namespace Toolbox
} // namespace Velkora
