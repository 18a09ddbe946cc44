// Prints what the byte-level toolbox functions give on a fixed table of inputs, one result a
// line. Built natively and for WebAssembly: tests/node/ToolboxEncodingsAgreementTest.js runs
// both and compares, since the two builds convert character sets with different libraries.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  std::string Hex(const std::string& s)
  {
    static const char kDigits[] = "0123456789abcdef";
    std::string result;
    for (char c : s)
    {
      result.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
      result.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return result.empty() ? "-" : result;
  }

  // Only the raw output of mt19937 is the same everywhere: the standard distributions differ
  // between the native and the WebAssembly C++ libraries.
  std::string RandomBytes(std::mt19937& generator, size_t size)
  {
    static const char kInteresting[] = "\x1b\x0e\x0f\x8e\x8f$()BN=+/\xc3\xe2\x82\xac\xf0\x9f\x80";
    std::string s;
    for (size_t i = 0; i < size; i++)
    {
      const uint32_t value = generator();
      if (value % 4 == 0)
      {
        s.push_back(kInteresting[(value >> 8) % (sizeof(kInteresting) - 1)]);
      }
      else
      {
        s.push_back(static_cast<char>(value >> 16));
      }
    }
    return s;
  }

  std::vector<std::string> MakeSources()
  {
    std::vector<std::string> sources = {
        "",
        "plain ASCII, with a line feed\n and a tab\t",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
        "\x1b$B\x24\x22\x1b(B",
        "\x1b$)C\x0e\x30\x21\x0f",
        "\x82\xa0\x82\xa2\x93\xfa\x96\x7b",
        "\xc4\xe3\xba\xc3",
        "\xb0\xa1\xb3\xaa",
        "\xae\x1bN\x8e\x1bNa",
        "\x1b(B"
        "abc\x1b-A\xe9",
    };
    for (int byte = 0; byte < 256; byte++)
    {
      sources.push_back(std::string(1, static_cast<char>(byte)));
    }
    for (int lead = 0x80; lead < 0x100; lead += 3)
    {
      for (int trail = 0; trail < 0x100; trail += 7)
      {
        sources.push_back(std::string(1, static_cast<char>(lead)) + static_cast<char>(trail));
      }
    }
    std::mt19937 generator(2024);
    for (size_t i = 0; i < 400; i++)
    {
      sources.push_back(RandomBytes(generator, i % 48));
    }
    return sources;
  }

  template <typename F>
  std::string OrError(F f)
  {
    try
    {
      return f();
    }
    catch (const VelkoraException& e)
    {
      return std::string("error:") + std::to_string(e.GetErrorCode());
    }
  }

  void PrintConversions(const std::vector<std::string>& sources)
  {
    for (int encoding = 0; encoding < 18; encoding++)
    {
      for (const std::string& source : sources)
      {
        for (int extensions = 0; extensions < 2; extensions++)
        {
          const std::string converted =
              Toolbox::ConvertToUtf8(source, static_cast<Encoding>(encoding), extensions != 0);
          printf("convert %d %d %s %s\n", encoding, extensions, Hex(source).c_str(),
                 Hex(converted).c_str());
        }
      }
    }
  }

  void PrintOthers(const std::vector<std::string>& sources)
  {
    for (const std::string& source : sources)
    {
      std::string md5;
      std::string sha1;
      std::string base64;
      Toolbox::ComputeMD5(md5, source);
      Toolbox::ComputeSHA1(sha1, source);
      Toolbox::EncodeBase64(base64, source);
      const std::string decoded = OrError(
          [&]
          {
            std::string result;
            Toolbox::DecodeBase64(result, source);
            return Hex(result);
          });
      std::string stripped;
      Toolbox::RemoveIso2022EscapeSequences(stripped, source);
      const std::string character = OrError(
          [&]
          {
            uint32_t unicode;
            size_t length;
            Toolbox::Utf8ToUnicodeCharacter(unicode, length, source, 0);
            return std::to_string(unicode) + "/" + std::to_string(length);
          });
      printf("bytes %s md5 %s sha1 %s base64 %s decoded %s iso2022 %s utf8 %s ascii %d sha1? %d "
             "uuid? %d\n",
             Hex(source).c_str(), md5.c_str(), sha1.c_str(), Hex(base64).c_str(), decoded.c_str(),
             Hex(stripped).c_str(), character.c_str(), Toolbox::IsAsciiString(source) ? 1 : 0,
             Toolbox::IsSHA1(source) ? 1 : 0, Toolbox::StartsWithUuid(source) ? 1 : 0);
    }

    for (const char* hex : {"", "0", "ff", "00ff", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
                            "123456789abcdef0123456789ABCDEF0123", "0x1"})
    {
      printf("hex %s %s\n", hex,
             OrError([&] { return Toolbox::LargeHexadecimalToDecimal(hex); }).c_str());
    }
  }

  // Random values differ from run to run; their shape must not.
  void PrintIdentifierShapes()
  {
    bool ok = true;
    for (int i = 0; i < 100; i++)
    {
      const std::string uuid = Toolbox::GenerateUuid();
      const std::string uid = Toolbox::GenerateDicomPrivateUniqueIdentifier();
      ok = ok && Toolbox::IsUuid(uuid) && uuid[14] == '4' &&
           std::string("89ab").find(uuid[19]) != std::string::npos &&
           uuid.find_first_not_of("0123456789abcdef-") == std::string::npos &&
           uid.compare(0, 5, "2.25.") == 0 && uid.size() <= 44 &&
           uid.find_first_not_of("0123456789", 5) == std::string::npos;
    }
    printf("identifiers %s\n", ok ? "well-formed" : "MALFORMED");
  }
} // namespace

int main()
{
  const std::vector<std::string> sources = MakeSources();
  PrintConversions(sources);
  PrintOthers(sources);
  PrintIdentifierShapes();
  printf("end\n");
  return 0;
}
