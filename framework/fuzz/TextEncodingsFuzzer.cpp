// libFuzzer target: every character-set conversion, the UTF-8 decoder and the escape removal on
// arbitrary bytes must give well-formed results and never misbehave.
#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  // Walking with Utf8ToUnicodeCharacter must get through UTF-8 that ConvertToUtf8 produced.
  void CheckWellFormedUtf8(const std::string& text)
  {
    size_t position = 0;
    while (position < text.size())
    {
      uint32_t unicode;
      size_t length;
      Velkora::Toolbox::Utf8ToUnicodeCharacter(unicode, length, text, position);
      Check(length >= 1 && length <= 4 && unicode <= 0x10FFFF);
      Check(!(unicode >= 0xD800 && unicode <= 0xDFFF));
      position += length;
    }
    Check(position == text.size());
    Check(Velkora::Toolbox::ConvertToUtf8(text, Velkora::Encoding_Utf8, false) == text);
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  if (size == 0)
  {
    return 0;
  }

  // The first byte picks the encoding and the code-extensions flag; the rest is the text.
  const Encoding encoding = static_cast<Encoding>(data[0] % 18);
  const bool extensions = (data[0] & 0x80) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  CheckWellFormedUtf8(Toolbox::ConvertToUtf8(text, encoding, extensions));

  std::string stripped;
  Toolbox::RemoveIso2022EscapeSequences(stripped, text);
  Check(stripped.size() <= text.size());

  // The raw decoder at every position: a value or BadFileFormat, nothing else.
  for (size_t position = 0; position < text.size(); position++)
  {
    try
    {
      uint32_t unicode;
      size_t length;
      Toolbox::Utf8ToUnicodeCharacter(unicode, length, text, position);
      Check(length >= 1 && length <= 4 && position + length <= text.size());
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_BadFileFormat);
    }
  }

  Check(Toolbox::IsAsciiString(Toolbox::ConvertToAscii(text)));
  Toolbox::IsSHA1(text);
  Toolbox::StartsWithUuid(text);

  // Quadratic in the length: short inputs only.
  if (text.size() <= 256)
  {
    try
    {
      const std::string decimal = Toolbox::LargeHexadecimalToDecimal(text);
      Check(!decimal.empty() && (decimal == "0" || decimal[0] != '0'));
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_ParameterOutOfRange);
    }
  }
  return 0;
}
