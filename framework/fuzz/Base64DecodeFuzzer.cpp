// libFuzzer target: DecodeBase64 on arbitrary bytes must refuse or decode exactly as a plain
// bit-by-bit decoder does, never misbehave; and a data URI carrying the same text must agree.
#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
  // The reference: a character at a time, the slow and obvious way.
  bool ReferenceDecode(std::string& result, const std::string& text)
  {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (char c : text)
    {
      if (c == '\0' || (strchr(kAlphabet, c) == nullptr && c != '='))
      {
        return false;
      }
    }

    result.clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text)
    {
      if (c == '=')
      {
        break;
      }
      bits = (bits << 6) | static_cast<uint32_t>(strchr(kAlphabet, c) - kAlphabet);
      count += 6;
      if (count >= 8)
      {
        count -= 8;
        result.push_back(static_cast<char>((bits >> count) & 0xFF));
      }
    }
    return true;
  }

  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::string expected;
  const bool valid = ReferenceDecode(expected, text);

  std::string decoded = "untouched";
  bool accepted = true;
  try
  {
    Toolbox::DecodeBase64(decoded, text);
  }
  catch (const VelkoraException& e)
  {
    Check(e.GetErrorCode() == ErrorCode_BadFileFormat);
    Check(decoded == "untouched");
    accepted = false;
  }
  Check(accepted == valid);

  std::string mime;
  std::string content;
  const bool isUri = Toolbox::DecodeDataUriScheme(mime, content, "data:a/b;base64," + text);
  Check(isUri == valid);

  if (valid)
  {
    Check(decoded == expected);
    Check(content == expected && mime == "a/b");

    std::string encoded;
    std::string again;
    Toolbox::EncodeBase64(encoded, decoded);
    Toolbox::DecodeBase64(again, encoded);
    Check(again == decoded);
  }

  // Any bytes survive a round trip.
  std::string encoded;
  std::string back;
  Toolbox::EncodeBase64(encoded, text);
  Toolbox::DecodeBase64(back, encoded);
  Check(back == text);
  return 0;
}
