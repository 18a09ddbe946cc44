// Tests of the toolbox's byte-level functions: ASCII and UTF-8, character sets, ISO/IEC 2022
// escapes, MD5 and SHA-1, Base64 and data URIs, UUIDs and the UIDs derived from them.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Md5.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/locale/encoding_utf.hpp>
#include <boost/regex.hpp>

#include <algorithm>
#include <random>
#include <set>

using namespace Velkora;

using Velkora::TestSupport::AllBytes;
using Velkora::TestSupport::GetRaisedDetails;

namespace
{
  // Reproducible garbage, biased towards the bytes that matter to UTF-8, Base64 and ISO 2022.
  std::string RandomBytes(std::mt19937& generator, size_t size)
  {
    static const char kInteresting[] = "\x1b\x0e\x0f\x8e\x8f$()BN=+/\xc3\xe2\x82\xac\xf0\x9f\x80";
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 3);
    std::string s;
    for (size_t i = 0; i < size; i++)
    {
      if (pick(generator) == 0)
      {
        s.push_back(kInteresting[byte(generator) % (sizeof(kInteresting) - 1)]);
      }
      else
      {
        s.push_back(static_cast<char>(byte(generator)));
      }
    }
    return s;
  }

  std::string Hex(const std::string& s)
  {
    static const char kDigits[] = "0123456789abcdef";
    std::string result;
    for (char c : s)
    {
      result.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
      result.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return result;
  }

  std::string Repeat(const std::string& s, size_t count)
  {
    std::string result;
    for (size_t i = 0; i < count; i++)
    {
      result += s;
    }
    return result;
  }

  std::string Md5Of(const std::string& s)
  {
    std::string result;
    Toolbox::ComputeMD5(result, s);
    return result;
  }

  std::string Sha1Of(const std::string& s)
  {
    std::string result;
    Toolbox::ComputeSHA1(result, s);
    return result;
  }

  std::string Base64Of(const std::string& s)
  {
    std::string result;
    Toolbox::EncodeBase64(result, s);
    return result;
  }

  std::string FromBase64(const std::string& s)
  {
    std::string result;
    Toolbox::DecodeBase64(result, s);
    return result;
  }

  bool IsWellFormedUtf8(const std::string& s)
  {
    return Toolbox::ConvertToUtf8(s, Encoding_Utf8, false) == s;
  }

  const Encoding kAllEncodings[] = {
      Encoding_Ascii,         Encoding_Utf8,     Encoding_Latin1,
      Encoding_Latin2,        Encoding_Latin3,   Encoding_Latin4,
      Encoding_Latin5,        Encoding_Cyrillic, Encoding_Windows1251,
      Encoding_Arabic,        Encoding_Greek,    Encoding_Hebrew,
      Encoding_Thai,          Encoding_Japanese, Encoding_Chinese,
      Encoding_JapaneseKanji, Encoding_Korean,   Encoding_SimplifiedChinese};
} // namespace

TEST(ToolboxEncodings, IsAsciiStringAcceptsPrintableAndLineFeedOnly)
{
  const struct
  {
    std::string text;
    bool expected;
  } cases[] = {
      {"", true},
      {"Hello, world ~!", true},
      {"two\nlines\n", true},
      {"tab\there", false},
      {"carriage\rreturn", false},
      {std::string("nul\0inside", 10), false},
      {"\x7f", false},
      {"\x01", false},
      {"caf\xc3\xa9", false},
      {"\x80", false},
      {"\xff", false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::IsAsciiString(c.text)) << Hex(c.text);
    EXPECT_EQ(c.expected, Toolbox::IsAsciiString(c.text.data(), c.text.size())) << Hex(c.text);
  }
  EXPECT_TRUE(Toolbox::IsAsciiString(nullptr, 0));
}

TEST(ToolboxEncodings, ConvertToAsciiKeepsExactlyWhatIsAsciiStringAccepts)
{
  std::string expected = "\n";
  for (char c = 0x20; c < 0x7f; c++)
  {
    expected.push_back(c);
  }
  const std::string converted = Toolbox::ConvertToAscii(AllBytes());
  EXPECT_EQ(expected, converted);
  EXPECT_TRUE(Toolbox::IsAsciiString(converted));
  EXPECT_EQ("", Toolbox::ConvertToAscii(""));
  EXPECT_EQ("cafe", Toolbox::ConvertToAscii("caf\xc3\xa9\t\r\x7f"
                                            "e"));
}

TEST(ToolboxEncodings, Utf8ToUnicodeCharacterDecodesEachLength)
{
  const struct
  {
    std::string text;
    size_t position;
    uint32_t unicode;
    size_t length;
  } cases[] = {
      {"A", 0, 0x41, 1},
      {std::string("\0", 1), 0, 0, 1},
      {"\xc3\xa9", 0, 0xe9, 2},
      {"a\xc3\xa9", 1, 0xe9, 2},
      {"\xe2\x82\xac!", 0, 0x20ac, 3},
      {"\xf0\x9f\x98\x80", 0, 0x1f600, 4},
      {"\xf4\x8f\xbf\xbf", 0, 0x10ffff, 4},
      // Overlong forms and surrogates are decoded, not rejected.
      {"\xc0\x80", 0, 0, 2},
      {"\xe0\x80\xaf", 0, 0x2f, 3},
      {"\xed\xa0\x80", 0, 0xd800, 3},
      {"\xf7\xbf\xbf\xbf", 0, 0x1fffff, 4},
  };
  for (const auto& c : cases)
  {
    uint32_t unicode = 12345;
    size_t length = 12345;
    Toolbox::Utf8ToUnicodeCharacter(unicode, length, c.text, c.position);
    EXPECT_EQ(c.unicode, unicode) << Hex(c.text);
    EXPECT_EQ(c.length, length) << Hex(c.text);
  }
}

TEST(ToolboxEncodings, Utf8ToUnicodeCharacterRejectsMalformedAndOutOfRange)
{
  const struct
  {
    std::string text;
    size_t position;
  } malformed[] = {
      {"\xc3", 0},
      {"ab\xc3", 2},
      {"\xc3"
       "A",
       0},
      {"\x80", 0},
      {"\xbf", 0},
      {"\xe2\x82", 0},
      {"\xe2\x82"
       "A",
       0},
      {"\xe2"
       "A\x82",
       0},
      {"\xf0\x9f\x98", 0},
      {"\xf0\x9f\x98"
       "A",
       0},
      {"\xf8\x88\x80\x80\x80", 0},
      {"\xff", 0},
  };
  for (const auto& c : malformed)
  {
    uint32_t unicode;
    size_t length;
    EXPECT_EQ(ErrorCode_BadFileFormat,
              TestSupport::GetRaisedCode(
                  [&] { Toolbox::Utf8ToUnicodeCharacter(unicode, length, c.text, c.position); }))
        << Hex(c.text);
    EXPECT_EQ("Invalid UTF-8 string",
              GetRaisedDetails(
                  [&] { Toolbox::Utf8ToUnicodeCharacter(unicode, length, c.text, c.position); }));
  }

  uint32_t unicode;
  size_t length;
  EXPECT_EQ(
      ErrorCode_ParameterOutOfRange,
      TestSupport::GetRaisedCode([&] { Toolbox::Utf8ToUnicodeCharacter(unicode, length, "", 0); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            TestSupport::GetRaisedCode(
                [&] { Toolbox::Utf8ToUnicodeCharacter(unicode, length, "ab", 2); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            TestSupport::GetRaisedCode(
                [&] {
                  Toolbox::Utf8ToUnicodeCharacter(unicode, length, "ab", static_cast<size_t>(-1));
                }));
}

TEST(ToolboxEncodings, Utf8ToUnicodeCharacterWalksAText)
{
  const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";
  std::vector<uint32_t> codePoints;
  size_t position = 0;
  while (position < text.size())
  {
    uint32_t unicode;
    size_t length;
    Toolbox::Utf8ToUnicodeCharacter(unicode, length, text, position);
    codePoints.push_back(unicode);
    position += length;
  }
  EXPECT_EQ((std::vector<uint32_t>{'a', 0xe9, 0x20ac, 0x1f600, 'z'}), codePoints);
}

TEST(ToolboxEncodings, RemoveIso2022EscapeSequences)
{
  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"\x1b$B"
       "abc",
       "abc"}, // ESC $ B: JIS X 0208
      {"\x1b(B"
       "abc",
       "abc"}, // ESC ( B: ASCII
      {"a\x1b$)C"
       "b",
       "ab"}, // two intermediate bytes
      {"a\x1b(\x7f"
       "b",
       "ab"}, // highest final byte
      {"\x0e"
       "a\x0f"
       "b",
       "ab"}, // shift out, shift in
      {"\x1bN"
       "a\x1bO"
       "b\x1bn\x1bo\x1b|\x1b}\x1b~",
       "ab"},
      {"\x8e\x1bN"
       "a\x8f\x1bO"
       "b",
       "ab"}, // 8-bit and 7-bit single shifts at once
      {"\x8e"
       "a",
       "\x8e"
       "a"},              // a lone 0x8E is text
      {"a\x1b", "a\x1b"}, // lone ESC at the end
      {"\x1b"
       "B",
       "\x1b"
       "B"},                // no intermediate byte
      {"\x1b$", "\x1b$"},   // ends before its final byte
      {"\x1b$(", "\x1b$("}, // ends before its final byte
      {"\x1b$\x80"
       "a",
       "\x1b$\x80"
       "a"}, // final byte outside 0x30-0x7F
      {"\x1b$\x1b(B"
       "x",
       "\x1b$x"}, // the second ESC starts a sequence of its own
      {"\x1b\x1b", "\x1b\x1b"},
  };
  for (const auto& c : cases)
  {
    std::string target = "garbage";
    Toolbox::RemoveIso2022EscapeSequences(target, c.source);
    EXPECT_EQ(Hex(c.expected), Hex(target)) << Hex(c.source);
  }
}

TEST(ToolboxEncodings, GetCharsetNameOfEveryEncoding)
{
  const char* const expected[] = {
      "ASCII",         "UTF-8",      "ISO-8859-1",   "ISO-8859-2", "ISO-8859-3", "ISO-8859-4",
      "ISO-8859-9",    "ISO-8859-5", "WINDOWS-1251", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
      "TIS620.2533-0", "SHIFT-JIS",  "GB18030",      "JIS",        "ISO-IR-149", "GB2312"};
  for (int i = 0; i < 18; i++)
  {
    EXPECT_STREQ(expected[i], Toolbox::GetCharsetName(static_cast<Encoding>(i)));
  }
  for (int value : {18, 19, 1000, -1})
  {
    EXPECT_EQ(
        ErrorCode_NotImplemented,
        TestSupport::GetRaisedCode([&] { Toolbox::GetCharsetName(static_cast<Encoding>(value)); }));
    EXPECT_EQ(ErrorCode_NotImplemented,
              TestSupport::GetRaisedCode(
                  [&] { Toolbox::ConvertToUtf8("abc", static_cast<Encoding>(value), false); }));
  }
}

TEST(ToolboxEncodings, ConvertToUtf8OfOneCharacterPerEncoding)
{
  const struct
  {
    Encoding encoding;
    std::string source;
    std::string expected;
  } cases[] = {
      {Encoding_Ascii, "\xe9", ""},
      {Encoding_Ascii, "a\tb\n", "ab\n"},
      {Encoding_Utf8, "\xe9", ""},
      {Encoding_Utf8,
       "A\xc3"
       "B",
       "A"},
      {Encoding_Latin1, "\xe9", "\xc3\xa9"},
      {Encoding_Latin1, "\x80", "\xc2\x80"},
      {Encoding_Latin2, "\xb1", "\xc4\x85"},           // a with ogonek
      {Encoding_Latin3, "\xa1", "\xc4\xa6"},           // H with stroke
      {Encoding_Latin4, "\xa1", "\xc4\x84"},           // A with ogonek
      {Encoding_Latin5, "\xfd", "\xc4\xb1"},           // dotless i
      {Encoding_Cyrillic, "\xb0", "\xd0\x90"},         // Cyrillic A
      {Encoding_Windows1251, "\xc0", "\xd0\x90"},      // Cyrillic A
      {Encoding_Arabic, "\xc7", "\xd8\xa7"},           // alef
      {Encoding_Arabic, "\xa1", ""},                   // unassigned: skipped
      {Encoding_Greek, "\xc1", "\xce\x91"},            // capital alpha
      {Encoding_Hebrew, "\xe0", "\xd7\x90"},           // alef
      {Encoding_Thai, "\xa1", "\xe0\xb8\x81"},         // ko kai
      {Encoding_Thai, "\x80\xa0\xdb", ""},             // not TIS-620
      {Encoding_Japanese, "\x82\xa0", "\xe3\x81\x82"}, // hiragana a
      {Encoding_Chinese, "\xc4\xe3", "\xe4\xbd\xa0"},  // ni
      {Encoding_JapaneseKanji, "\x1b$B\x24\x22\x1b(B", "\xe3\x81\x82"},
      {Encoding_Korean, "\xb0\xa1", "\xea\xb0\x80"},            // hangul ga
      {Encoding_SimplifiedChinese, "\xc4\xe3", "\xe4\xbd\xa0"}, // ni
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(Hex(c.expected), Hex(Toolbox::ConvertToUtf8(c.source, c.encoding, false)))
        << EnumerationToString(c.encoding) << " " << Hex(c.source);
  }
}

TEST(ToolboxEncodings, ConvertToUtf8KeepsOnlyWellFormedUtf8)
{
  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      {"a\x80"
       "b",
       "ab"}, // stray continuation byte
      {"a\xc0\x80"
       "b",
       "ab"}, // invalid lead bytes
      {"a\xc1\xbf"
       "b",
       "ab"},
      {"a\xe0\x80\xaf"
       "b",
       "ab"}, // overlong three-byte form
      {"a\xf0\x80\x80\xaf"
       "b",
       "ab"}, // overlong four-byte form
      {"a\xed\xa0\x80"
       "b",
       "ab"}, // surrogate
      {"a\xf4\x90\x80\x80"
       "b",
       "ab"}, // above U+10FFFF
      {"a\xf5\x80\x80\x80"
       "b",
       "ab"}, // lead byte beyond F4
      {"a\xe2\x82"
       "Bc",
       "ac"}, // the revealing byte goes too
      {"a\xe2"
       "B\x82"
       "c",
       "ac"},
      {"ab\xe2\x82", "ab"}, // incomplete at the end
      {"ab\xf0\x9f\x98", "ab"},
      {"\xc3\xc3\xa9"
       "b",
       "b"}, // a lead byte that reveals the previous one goes with it
      {"\xff\xfe"
       "A",
       "A"},
  };
  for (const auto& c : cases)
  {
    for (bool extensions : {false, true})
    {
      EXPECT_EQ(Hex(c.expected), Hex(Toolbox::ConvertToUtf8(c.source, Encoding_Utf8, extensions)))
          << Hex(c.source);
    }
  }
}

// Keeping well-formed UTF-8 must give what Boost.Locale's UTF-8 decoder keeps when it skips.
TEST(ToolboxEncodings, ConvertToUtf8OfUtf8AgreesWithBoostLocale)
{
  std::mt19937 generator(42);
  for (int i = 0; i < 20000; i++)
  {
    const std::string source = RandomBytes(generator, i % 64);
    const std::string expected =
        boost::locale::conv::utf_to_utf<char>(source, boost::locale::conv::skip);
    ASSERT_EQ(Hex(expected), Hex(Toolbox::ConvertToUtf8(source, Encoding_Utf8, false)))
        << Hex(source);
  }
}

TEST(ToolboxEncodings, ConvertToUtf8RemovesEscapesOnlyWithCodeExtensions)
{
  // Cyrillic short U (0xAE) becomes D0 8E: the 8E must not pass for a single shift before ESC N.
  EXPECT_EQ("\xd0\x8e"
            "a",
            Toolbox::ConvertToUtf8("\xae\x1bN"
                                   "a",
                                   Encoding_Cyrillic, true));
  EXPECT_EQ("\xd0\x8f"
            "a",
            Toolbox::ConvertToUtf8("\xaf\x1bO"
                                   "a",
                                   Encoding_Cyrillic, true));
  EXPECT_EQ("\xd0\x8e"
            "a",
            Toolbox::ConvertToUtf8("\xd0\x8e\x1bN"
                                   "a",
                                   Encoding_Utf8, true));

  const std::string source = "\x1b(B"
                             "abc\x1b-A\xe9";
  EXPECT_EQ("\x1b(B"
            "abc\x1b-A\xc3\xa9",
            Toolbox::ConvertToUtf8(source, Encoding_Latin1, false));
  EXPECT_EQ("abc\xc3\xa9", Toolbox::ConvertToUtf8(source, Encoding_Latin1, true));
  EXPECT_EQ("\x1b(B"
            "abc",
            Toolbox::ConvertToUtf8("\x1b(B"
                                   "abc",
                                   Encoding_Utf8, false));
  EXPECT_EQ("abc", Toolbox::ConvertToUtf8("\x1b(B"
                                          "abc",
                                          Encoding_Utf8, true));
  // ASCII drops ESC as a control character whatever the flag.
  EXPECT_EQ("(Babc", Toolbox::ConvertToUtf8("\x1b(B"
                                            "abc",
                                            Encoding_Ascii, false));
  EXPECT_EQ("(Babc", Toolbox::ConvertToUtf8("\x1b(B"
                                            "abc",
                                            Encoding_Ascii, true));
}

// Whatever the bytes, every encoding gives well-formed UTF-8 and neither crashes nor raises.
TEST(ToolboxEncodings, ConvertToUtf8OfGarbageGivesWellFormedUtf8InEveryEncoding)
{
  std::mt19937 generator(7);
  std::vector<std::string> sources = {"", AllBytes(), RandomBytes(generator, 1 << 16)};
  for (int i = 0; i < 50; i++)
  {
    sources.push_back(RandomBytes(generator, 1 + i));
  }

  for (Encoding encoding : kAllEncodings)
  {
    for (const std::string& source : sources)
    {
      for (bool extensions : {false, true})
      {
        const std::string converted = Toolbox::ConvertToUtf8(source, encoding, extensions);
        ASSERT_TRUE(IsWellFormedUtf8(converted))
            << EnumerationToString(encoding) << " " << Hex(source.substr(0, 64));
      }
    }
  }
}

TEST(ToolboxEncodings, Md5OfTheTestSuiteOfRfc1321)
{
  const struct
  {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.digest, Md5Of(c.message)) << c.message.substr(0, 20);
    std::string result = "garbage";
    Toolbox::ComputeMD5(result, c.message.data(), c.message.size());
    EXPECT_EQ(c.digest, result);
  }
}

TEST(ToolboxEncodings, Md5OfASetIsTheDigestOfItsConcatenation)
{
  std::string result;
  Toolbox::ComputeMD5(result, std::set<std::string>{"message", " digest"});
  EXPECT_EQ(Md5Of(" digestmessage"), result); // set order: " digest" < "message"
  Toolbox::ComputeMD5(result, std::set<std::string>());
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", result);
  Toolbox::ComputeMD5(result, std::set<std::string>{""});
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", result);
}

TEST(ToolboxEncodings, Md5FedInPiecesAcrossBlockBoundaries)
{
  std::mt19937 generator(3);
  const std::string message = RandomBytes(generator, 1000);
  const std::string expected = Md5Of(message);
  ASSERT_EQ(32u, expected.size());

  for (size_t piece : {1, 3, 55, 56, 57, 63, 64, 65, 127, 999})
  {
    Md5 md5;
    for (size_t i = 0; i < message.size(); i += piece)
    {
      md5.Append(message.data() + i, std::min(piece, message.size() - i));
    }
    uint8_t digest[16];
    md5.Finish(digest);
    EXPECT_EQ(expected, Hex(std::string(reinterpret_cast<char*>(digest), 16))) << piece;

    EXPECT_EQ(ErrorCode_BadSequenceOfCalls,
              TestSupport::GetRaisedCode([&] { md5.Append("a", 1); }));
    EXPECT_EQ(ErrorCode_BadSequenceOfCalls,
              TestSupport::GetRaisedCode([&] { md5.Finish(digest); }));
  }

  // Every length around the padding's boundaries gives 32 lower-case hexadecimal digits.
  for (size_t size = 0; size < 130; size++)
  {
    const std::string digest = Md5Of(std::string(size, 'x'));
    EXPECT_EQ(32u, digest.size());
    EXPECT_EQ(std::string::npos, digest.find_first_not_of("0123456789abcdef"));
  }
}

TEST(ToolboxEncodings, Sha1OfTheTestVectorsOfFips180)
{
  const struct
  {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "a9993e36-4706816a-ba3e2571-7850c26c-9cd0d89d"},
      {"", "da39a3ee-5e6b4b0d-3255bfef-95601890-afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e44-1c3bd26e-baae4aa1-f95129e5-e54670f1"},
      {std::string(1000000, 'a'), "34aa973c-d4c4daa4-f61eeb2b-dbad2731-6534016f"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.digest, Sha1Of(c.message));
    std::string result = "garbage";
    Toolbox::ComputeSHA1(result, c.message.data(), c.message.size());
    EXPECT_EQ(c.digest, result);
    EXPECT_TRUE(Toolbox::IsSHA1(result));
  }
}

TEST(ToolboxEncodings, IsSHA1)
{
  const std::string sha1 = "a9993e36-4706816a-ba3e2571-7850c26c-9cd0d89d";
  const struct
  {
    std::string text;
    bool expected;
  } cases[] = {
      {sha1, true},
      {"  " + sha1 + " \n", true},
      {sha1 + std::string(1, '\0'), true},
      {std::string("\0\t", 2) + sha1 + std::string("\0 \0", 3), true},
      {"A9993E36-4706816A-BA3E2571-7850C26C-9CD0D89D", true},
      {"zzzzzzzz-zzzzzzzz-zzzzzzzz-zzzzzzzz-zzzzzzzz", true},  // any letter, not only hex
      {"a9993e36-4706816a-ba3e2571-7850c26c9cd0d89d", false},  // one dash missing
      {"a9993e364-706816a-ba3e2571-7850c26c-9cd0d89d", false}, // dash misplaced
      {sha1.substr(1), false},
      {sha1 + "0", false},
      {"a9993e36-4706816a-ba3e2571-7850c26c-9cd0d89_", false},
      {"a9993e36-4706816a-ba3e 2571-7850c26c-9cd0d89", false},
      {"", false},
      {"    ", false},
      {std::string(44, '\0'), false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::IsSHA1(c.text)) << c.text;
    EXPECT_EQ(c.expected, Toolbox::IsSHA1(c.text.data(), c.text.size())) << c.text;
  }
  EXPECT_FALSE(Toolbox::IsSHA1(nullptr, 0));
}

TEST(ToolboxEncodings, Base64OfTheTestVectorsOfRfc4648)
{
  const struct
  {
    std::string data;
    std::string base64;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {"\xfb\xef\xbe", "++++"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const auto& c : cases)
  {
    std::string encoded = "garbage";
    Toolbox::EncodeBase64(encoded, c.data);
    EXPECT_EQ(c.base64, encoded);
    std::string decoded = "garbage";
    Toolbox::DecodeBase64(decoded, c.base64);
    EXPECT_EQ(Hex(c.data), Hex(decoded));
  }
}

TEST(ToolboxEncodings, DecodeBase64OfItsOwnEncodingGivesTheInputBack)
{
  std::mt19937 generator(11);
  EXPECT_EQ(AllBytes(), FromBase64(Base64Of(AllBytes())));
  for (size_t size = 0; size < 300; size++)
  {
    const std::string data = RandomBytes(generator, size);
    const std::string encoded = Base64Of(data);
    EXPECT_EQ(4 * ((size + 2) / 3), encoded.size());
    ASSERT_EQ(Hex(data), Hex(FromBase64(encoded))) << size;
  }
}

TEST(ToolboxEncodings, DecodeBase64StopsAtPaddingAndDropsIncompleteBytes)
{
  const struct
  {
    std::string base64;
    std::string expected;
  } cases[] = {
      {"Zg", "f"}, // no padding needed
      {"Zm8", "fo"},
      {"Z", ""}, // six bits: no byte
      {"Zm9vY", "foo"},
      {"Zg==Zm9v", "f"}, // nothing after a padding character is decoded
      {"Zm9v=Zm9v", "foo"},
      {"=Zm9v", ""},
      {"====", ""},
      {"Zm9vYmFyZm9vYmFy=", "foobarfoobar"},
      {"Zm9vYmFyZm9vYmFyZ=", "foobarfoobar"},
      {"Zm9vYmFyZm9vYmFyZg=", "foobarfoobarf"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, FromBase64(c.base64)) << c.base64;
  }

  // The padding at every position of a long text: the fast path must hand over exactly.
  const std::string data(99, 'x');
  const std::string encoded = Base64Of(data);
  ASSERT_EQ(std::string::npos, encoded.find('='));
  for (size_t cut = 0; cut <= encoded.size(); cut++)
  {
    std::string padded = encoded.substr(0, cut) + "=" + encoded.substr(cut);
    const std::string decoded = FromBase64(padded);
    EXPECT_EQ(cut * 6 / 8, decoded.size()) << cut;
    EXPECT_EQ(data.substr(0, decoded.size()), decoded) << cut;
  }
}

TEST(ToolboxEncodings, DecodeBase64RejectsEveryCharacterOutsideTheAlphabet)
{
  std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  for (int i = 0; i < 256; i++)
  {
    const char c = static_cast<char>(i);
    const bool valid = alphabet.find(c) != std::string::npos;
    // At the start, inside the fast path, in the tail and after the padding.
    for (const std::string& text : {std::string(1, c) + "Zm9v", "Zm9vZm9v" + std::string(1, c),
                                    "Zm9vZm" + std::string(1, c), "Zg==" + std::string(1, c)})
    {
      std::string result = "untouched";
      const ErrorCode code =
          TestSupport::GetRaisedCode([&] { Toolbox::DecodeBase64(result, text); });
      EXPECT_EQ(valid ? ErrorCode_Success : ErrorCode_BadFileFormat, code) << i;
      if (!valid)
      {
        EXPECT_EQ("untouched", result);
      }
    }
  }
  for (const char* text : {"Zg== ", " Zg==", "Zm9v\nZm9v", "Zg-=", "Zm9v_"})
  {
    EXPECT_EQ(ErrorCode_BadFileFormat, TestSupport::GetRaisedCode([&] { FromBase64(text); }))
        << text;
  }
}

TEST(ToolboxEncodings, DataUriSchemeRoundTrip)
{
  std::string uri = "garbage";
  Toolbox::EncodeDataUriScheme(uri, "image/png", "foobar");
  EXPECT_EQ("data:image/png;base64,Zm9vYmFy", uri);

  std::string mime = "old";
  std::string content = "old";
  ASSERT_TRUE(Toolbox::DecodeDataUriScheme(mime, content, uri));
  EXPECT_EQ("image/png", mime);
  EXPECT_EQ("foobar", content);

  Toolbox::EncodeDataUriScheme(uri, "application/octet-stream", AllBytes());
  ASSERT_TRUE(Toolbox::DecodeDataUriScheme(mime, content, uri));
  EXPECT_EQ("application/octet-stream", mime);
  EXPECT_EQ(AllBytes(), content);

  ASSERT_TRUE(Toolbox::DecodeDataUriScheme(mime, content, "data:text/plain;base64,"));
  EXPECT_EQ("text/plain", mime);
  EXPECT_EQ("", content);
}

TEST(ToolboxEncodings, DecodeDataUriSchemeNeedsAFullMatch)
{
  const char* const rejected[] = {
      "",
      "data:",
      "data:;base64,Zm9v",                // no MIME type
      "data:image/png;base64,Zm9v extra", // text after the Base64 part
      "data:image/png;base64,Zm9v\n",
      "data:image/png;base64,Zm9v-",
      "data:image/png,Zm9v",                  // not Base64
      "data:image/png;charset=x;base64,Zm9v", // a second parameter
      "data:image/png;BASE64,Zm9v",
      "Data:image/png;base64,Zm9v",
      " data:image/png;base64,Zm9v",
      "xdata:image/png;base64,Zm9v",
  };
  for (const char* source : rejected)
  {
    std::string mime = "untouched";
    std::string content = "untouched";
    EXPECT_FALSE(Toolbox::DecodeDataUriScheme(mime, content, source)) << source;
    EXPECT_EQ("untouched", mime);
    EXPECT_EQ("untouched", content);
  }

  // Anything but ";" may stand in the MIME type, and the payload is decoded as DecodeBase64 does.
  std::string mime;
  std::string content;
  ASSERT_TRUE(Toolbox::DecodeDataUriScheme(mime, content, "data: a,b\n\xff;base64,Zg==Zm9v"));
  EXPECT_EQ(" a,b\n\xff", mime);
  EXPECT_EQ("f", content);
}

// The hand-written scan must accept exactly what the regular expression matches.
TEST(ToolboxEncodings, DecodeDataUriSchemeAgreesWithItsRegularExpression)
{
  const boost::regex pattern("data:([^;]+);base64,([a-zA-Z0-9=+/]*)");
  std::mt19937 generator(5);
  const std::string pieces[] = {
      "data:", ";base64,", ";", "image/png",          "Zm9v",     "==", "+/", " ",
      "\n",    ",",        "-", std::string(1, '\0'), "\xc3\xa9", "a"};
  std::uniform_int_distribution<size_t> pick(0, sizeof(pieces) / sizeof(pieces[0]) - 1);
  std::uniform_int_distribution<int> count(0, 6);
  for (int i = 0; i < 20000; i++)
  {
    std::string source;
    for (int n = count(generator); n > 0; n--)
    {
      source += pieces[pick(generator)];
    }
    if (i % 2 == 0)
    {
      source = "data:" + source;
    }

    boost::smatch match;
    const bool expected = boost::regex_match(source, match, pattern);
    std::string mime;
    std::string content;
    ASSERT_EQ(expected, Toolbox::DecodeDataUriScheme(mime, content, source)) << Hex(source);
    if (expected)
    {
      EXPECT_EQ(match[1].str(), mime);
      EXPECT_EQ(FromBase64(match[2].str()), content);
    }
  }
}

TEST(ToolboxEncodings, GenerateUuidGivesDistinctVersion4Uuids)
{
  std::set<std::string> seen;
  for (int i = 0; i < 1000; i++)
  {
    const std::string uuid = Toolbox::GenerateUuid();
    ASSERT_EQ(36u, uuid.size());
    EXPECT_TRUE(Toolbox::IsUuid(uuid)) << uuid;
    EXPECT_EQ('4', uuid[14]) << uuid;
    EXPECT_NE(std::string::npos, std::string("89ab").find(uuid[19])) << uuid;
    std::string digits = uuid;
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    EXPECT_EQ(std::string::npos, digits.find_first_not_of("0123456789abcdef")) << uuid;
    seen.insert(uuid);
  }
  EXPECT_EQ(1000u, seen.size());
}

TEST(ToolboxEncodings, IsUuidAndStartsWithUuid)
{
  const std::string uuid = "1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d6";
  const struct
  {
    std::string text;
    bool isUuid;
    bool startsWithUuid;
  } cases[] = {
      {uuid, true, true},
      {"zzzzzzzz-zzzz-ZZZZ-zzzz-zzzzzzzzzzzz", true, true}, // any letter, not only hex
      {uuid.substr(1), false, false},                       // 35 characters
      {uuid + "0", false, false},                           // 37 characters, no space
      {uuid + " ", false, true},
      {uuid + " and anything", false, true},
      {uuid + "\tx", false, true},
      {uuid + "\n", false, true},
      {"1a2b3c4d-5e6f-4a8b-9c0d_e1f2a3b4c5d6", false, false},
      {"1a2b3c4d5-e6f-4a8b-9c0d-e1f2a3b4c5d6", false, false},
      {"1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d!", false, false},
      {"1a2b3c4d-5e6f-4a8b-9c0d-e1f2a3b4c5d! x", false, false},
      {"", false, false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.isUuid, Toolbox::IsUuid(c.text)) << c.text;
    EXPECT_EQ(c.startsWithUuid, Toolbox::StartsWithUuid(c.text)) << c.text;
  }
}

TEST(ToolboxEncodings, LargeHexadecimalToDecimal)
{
  const struct
  {
    const char* hex;
    const char* decimal;
  } cases[] = {
      {"", "0"},
      {"0", "0"},
      {"0000", "0"},
      {"9", "9"},
      {"a", "10"},
      {"10", "16"},
      {"ff", "255"},
      {"00ff", "255"},
      {"FfFf", "65535"},
      {"ABCDEF", "11259375"},
      {"ffffffffffffffff", "18446744073709551615"},
      {"10000000000000000", "18446744073709551616"},
      {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "340282366920938463463374607431768211455"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.decimal, Toolbox::LargeHexadecimalToDecimal(c.hex)) << c.hex;
  }

  for (const char* bad : {"g", "0x10", " 1", "1 ", "-1", "12345678z"})
  {
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              TestSupport::GetRaisedCode([&] { Toolbox::LargeHexadecimalToDecimal(bad); }))
        << bad;
    EXPECT_EQ("Not an hexadecimal number",
              GetRaisedDetails([&] { Toolbox::LargeHexadecimalToDecimal(bad); }));
  }
}

TEST(ToolboxEncodings, GenerateDicomPrivateUniqueIdentifier)
{
  std::set<std::string> seen;
  for (int i = 0; i < 200; i++)
  {
    const std::string uid = Toolbox::GenerateDicomPrivateUniqueIdentifier();
    ASSERT_EQ(0u, uid.compare(0, 5, "2.25.")) << uid;
    const std::string value = uid.substr(5);
    ASSERT_FALSE(value.empty());
    EXPECT_EQ(std::string::npos, value.find_first_not_of("0123456789")) << uid;
    EXPECT_TRUE(value == "0" || value[0] != '0') << uid;
    EXPECT_LE(uid.size(), 44u) << uid;
    // Below 2^128.
    EXPECT_TRUE(value.size() < 39 || value <= "340282366920938463463374607431768211455") << uid;
    seen.insert(uid);
  }
  EXPECT_EQ(200u, seen.size());
}
