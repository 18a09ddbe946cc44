// The platform's character-set converter of the WebAssembly build, which has no Boost.Locale:
// the C library's iconv for the single-byte character sets it converts exactly as the native
// build does, our own mapping for Thai, and nothing for the multi-byte sets (see below).
#include "CharsetConverter.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace Velkora
{
  namespace CharsetConverter
  {
    namespace
    {
      // Emscripten's C library converts these exactly as glibc does natively, byte for byte
      // (checked on every byte value and every pair of bytes). Its multi-byte decoders
      // (Shift-JIS, GB18030, EUC-KR...) are left out on purpose: they read outside their tables
      // or move the output pointer backwards on some malformed input, and they map a number of
      // characters differently from the native build.
      const char* const kIconvCharsets[] = {
          "ISO-8859-1", "ISO-8859-2",   "ISO-8859-3", "ISO-8859-4", "ISO-8859-9",
          "ISO-8859-5", "WINDOWS-1251", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
      };

      bool IsIconvCharset(const char* charset)
      {
        for (const char* name : kIconvCharsets)
        {
          if (strcmp(name, charset) == 0)
          {
            return true;
          }
        }
        return false;
      }

      void AppendUtf8(std::string& target, uint32_t codePoint)
      {
        if (codePoint < 0x80)
        {
          target.push_back(static_cast<char>(codePoint));
        }
        else if (codePoint < 0x800)
        {
          target.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
          target.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
        else
        {
          target.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
          target.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
          target.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
      }

      // TIS-620 as glibc's TIS620.2533-0 reads it: ASCII, then the Thai letters and signs at
      // 0xA1-0xDA and 0xDF-0xFB (U+0E01-U+0E3A, U+0E3F-U+0E5B); 0x80-0xA0 and the unassigned
      // bytes are skipped. (The C library's own "tis620" would keep 0x80-0xA0 as C1 controls.)
      void ConvertThai(std::string& target, const std::string& source)
      {
        target.reserve(source.size() * 3);
        for (char c : source)
        {
          const uint8_t byte = static_cast<uint8_t>(c);
          if (byte < 0x80)
          {
            target.push_back(c);
          }
          else if ((byte >= 0xA1 && byte <= 0xDA) || (byte >= 0xDF && byte <= 0xFB))
          {
            AppendUtf8(target, 0x0E01 + (byte - 0xA1));
          }
        }
      }

      bool ConvertWithIconv(std::string& target, std::string& error, const std::string& source,
                            const char* charset)
      {
        iconv_t descriptor = iconv_open("UTF-8", charset);
        if (descriptor == reinterpret_cast<iconv_t>(-1))
        {
          error = std::string("Cannot convert from ") + charset + ": " + strerror(errno);
          return false;
        }

        target.reserve(source.size() * 2);
        char* input = const_cast<char*>(source.data());
        size_t inputLeft = source.size();
        char buffer[256];

        while (inputLeft > 0)
        {
          char* output = buffer;
          size_t outputLeft = sizeof(buffer);
          const size_t status = iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
          const int errorNumber = errno;
          target.append(buffer, output - buffer);

          if (status == static_cast<size_t>(-1))
          {
            if (errorNumber == E2BIG && output != buffer)
            {
              continue;
            }
            else if (errorNumber == EILSEQ || errorNumber == EINVAL)
            {
              // As the native converter does in its skipping mode: drop one byte, go on.
              input++;
              inputLeft--;
            }
            else
            {
              // Neither a full buffer nor bad input: what is left cannot be converted, and a
              // truncated text must not pass for the whole of it.
              iconv_close(descriptor);
              target.clear();
              error = std::string("Cannot convert from ") + charset + ": " + strerror(errorNumber);
              return false;
            }
          }
        }

        iconv_close(descriptor);
        return true;
      }
    } // namespace

    bool ConvertToUtf8(std::string& target, std::string& error, const std::string& source,
                       const char* charset)
    {
      target.clear();
      error.clear();
      if (strcmp(charset, "TIS620.2533-0") == 0)
      {
        ConvertThai(target, source);
        return true;
      }
      else if (IsIconvCharset(charset))
      {
        return ConvertWithIconv(target, error, source, charset);
      }
      else
      {
        error = std::string("The character set ") + charset +
                " is not available in the WebAssembly build";
        return false;
      }
    }
  } // namespace CharsetConverter
} // namespace Velkora
