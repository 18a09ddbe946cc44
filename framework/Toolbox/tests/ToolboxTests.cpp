// Tests of the toolbox (strings, wildcards, variables, URIs) and of the framework's start and stop.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"
#include "VelkoraFramework.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>

using namespace Velkora;
using Velkora::TestSupport::AllBytes;
using Velkora::TestSupport::CountOccurrences;
using Velkora::TestSupport::GetRaisedCode;
using Velkora::TestSupport::HugeNastyText;

namespace
{
  // The framework's start writes to the log.
  using ToolboxLogCapture = TestSupport::LogCaptureTest;
} // namespace

// ---------------------------------------------------------------------------------------------
// Strings

TEST(ToolboxCase, MapsOnlyAsciiLetters)
{
  std::string s = std::string("aZ09-\xe9\xc9\xff") + '\0' + "mIxEd";
  std::string upper;
  Toolbox::ToUpperCase(upper, s);
  EXPECT_EQ(std::string("AZ09-\xe9\xc9\xff") + '\0' + "MIXED", upper);

  std::string lower;
  Toolbox::ToLowerCase(lower, s);
  EXPECT_EQ(std::string("az09-\xe9\xc9\xff") + '\0' + "mixed", lower);

  Toolbox::ToUpperCase(s);
  EXPECT_EQ(upper, s);
  Toolbox::ToLowerCase(s);
  EXPECT_EQ(lower, s);
}

TEST(ToolboxCase, AllBytesRoundTripOutsideLetters)
{
  const std::string all = AllBytes();
  std::string upper;
  Toolbox::ToUpperCase(upper, all);
  ASSERT_EQ(256u, upper.size());
  for (int i = 0; i < 256; i++)
  {
    const char expected = (i >= 'a' && i <= 'z') ? static_cast<char>(i - 32) : static_cast<char>(i);
    EXPECT_EQ(expected, upper[i]) << "byte " << i;
  }
}

TEST(ToolboxCase, ResultMayBeTheSource)
{
  std::string s = "abc";
  Toolbox::ToUpperCase(s, s);
  EXPECT_EQ("ABC", s);
  Toolbox::ToLowerCase(s, s);
  EXPECT_EQ("abc", s);
}

TEST(ToolboxStripSpaces, Table)
{
  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {" ", ""},
      {" \t\r\n\v\f", ""},
      {"a", "a"},
      {"  a b  ", "a b"},
      {"\ta\n", "a"},
      {"\xa0x\xa0", "\xa0x\xa0"}, // a Latin-1 no-break space is no space in the "C" locale
      {std::string("\0 x", 3), std::string("\0 x", 3)},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::StripSpaces(c.source)) << "[" << c.source << "]";
  }
}

TEST(ToolboxStartsWith, Table)
{
  EXPECT_TRUE(Toolbox::StartsWith("", ""));
  EXPECT_TRUE(Toolbox::StartsWith("abc", ""));
  EXPECT_TRUE(Toolbox::StartsWith("abc", "ab"));
  EXPECT_TRUE(Toolbox::StartsWith("abc", "abc"));
  EXPECT_FALSE(Toolbox::StartsWith("abc", "abcd"));
  EXPECT_FALSE(Toolbox::StartsWith("", "a"));
  EXPECT_FALSE(Toolbox::StartsWith("abc", "b"));
  EXPECT_FALSE(Toolbox::StartsWith("Abc", "a"));
}

TEST(ToolboxIsInteger, Table)
{
  const struct
  {
    const char* value;
    bool expected;
  } cases[] = {
      {"0", true},
      {"12", true},
      {"-12", true},
      {" -12 ", true},
      {"\t7\n", true},
      {"007", true},
      {"99999999999999999999999", true},
      {"", false},
      {"   ", false},
      {"-", false},
      {" - ", false},
      {"+1", false},
      {"1.0", false},
      {"1e3", false},
      {"--1", false},
      {"1-", false},
      {"1 2", false},
      {"0x10", false},
      {"\xd9\xa3", false},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::IsInteger(c.value)) << "[" << c.value << "]";
  }
}

TEST(ToolboxParseInteger64, WholeTextWithinRange)
{
  const struct
  {
    const char* value;
    bool accepted;
    int64_t expected;
  } cases[] = {
      {"0", true, 0},
      {"+12", true, 12},
      {"-12", true, -12},
      {"-0", true, 0},
      {"0007", true, 7},
      {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"+-1", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"\xd9\xa3", false, 0},
  };
  for (const auto& c : cases)
  {
    int64_t value = 42;
    EXPECT_EQ(c.accepted, Toolbox::ParseInteger64(value, c.value)) << "[" << c.value << "]";
    EXPECT_EQ(c.accepted ? c.expected : 42, value) << "[" << c.value << "]";
  }
}

TEST(ToolboxParseDouble, DecimalFormsOnly)
{
  const struct
  {
    const char* value;
    bool accepted;
    double expected;
  } cases[] = {
      {"0", true, 0},
      {"-1.3671875", true, -1.3671875},
      {"+.5", true, 0.5},
      {"5.", true, 5},
      {"1e3", true, 1000},
      {"1E+3", true, 1000},
      {"-2.5e-3", true, -0.0025},
      {"0.8984375", true, 0.8984375},
      {"1.7976931348623157e308", true, 1.7976931348623157e308},
      {"1e999", false, 0},
      {"-1e999", false, 0},
      {"", false, 0},
      {".", false, 0},
      {"-", false, 0},
      {"e3", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1,5", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1.2.3", false, 0},
      {"nan", false, 0},
      {"inf", false, 0},
      {"-Infinity", false, 0},
      {"0x1p3", false, 0},
      {"1d3", false, 0},
  };
  for (const auto& c : cases)
  {
    double value = 42;
    EXPECT_EQ(c.accepted, Toolbox::ParseDouble(value, c.value)) << "[" << c.value << "]";
    EXPECT_EQ(c.accepted ? c.expected : 42, value) << "[" << c.value << "]";
  }

  // A range of a larger text: the character after it is not read.
  const std::string text = "12.5\\7";
  double value = 0;
  EXPECT_TRUE(Toolbox::ParseDouble(value, text.data(), text.data() + 4));
  EXPECT_EQ(12.5, value);
}

// The one decoder of hexadecimal digits, which DICOM tags, percent escapes and large
// hexadecimal numbers share: every byte value, letters of both cases, nothing else.
TEST(ToolboxHexadecimalDigitValue, EveryByte)
{
  const std::string digits = "0123456789abcdef";
  for (const char c : AllBytes())
  {
    const size_t lower = digits.find(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c));
    const int expected = (lower != std::string::npos) ? static_cast<int>(lower) : -1;
    EXPECT_EQ(expected, Toolbox::HexadecimalDigitValue(c)) << static_cast<int>(c);
  }
}

TEST(ToolboxTokenizeString, Table)
{
  typedef std::vector<std::string> Tokens;
  const struct
  {
    std::string source;
    Tokens tokenized;
    Tokens split;
  } cases[] = {
      {"", {""}, {}},
      {",", {"", ""}, {""}},
      {"a", {"a"}, {"a"}},
      {"a,", {"a", ""}, {"a"}},
      {",a", {"", "a"}, {"", "a"}},
      {"a,,b", {"a", "", "b"}, {"a", "", "b"}},
      {"a,b,,", {"a", "b", "", ""}, {"a", "b", ""}},
      {std::string("\0,\xff", 3), {std::string(1, '\0'), "\xff"}, {std::string(1, '\0'), "\xff"}},
  };
  for (const auto& c : cases)
  {
    Tokens tokens = {"stale"};
    Toolbox::TokenizeString(tokens, c.source, ',');
    EXPECT_EQ(c.tokenized, tokens) << "[" << c.source << "]";

    tokens = {"stale"};
    Toolbox::SplitString(tokens, c.source, ',');
    EXPECT_EQ(c.split, tokens) << "[" << c.source << "]";
  }
}

TEST(ToolboxTokenizeString, LongDicomMultiValue)
{
  std::string source;
  for (int i = 0; i < 100000; i++)
  {
    if (i > 0)
    {
      source += '\\';
    }
    source += std::to_string(i);
  }

  std::vector<std::string> tokens;
  Toolbox::TokenizeString(tokens, source, '\\');
  ASSERT_EQ(100000u, tokens.size());
  EXPECT_EQ("0", tokens.front());
  EXPECT_EQ("54321", tokens[54321]);
  EXPECT_EQ("99999", tokens.back());
}

TEST(ToolboxSplitString, IntoSet)
{
  std::set<std::string> result = {"stale"};
  Toolbox::SplitString(result, "b,a,b,,c,", ',');
  EXPECT_EQ(std::set<std::string>({"a", "b", "", "c"}), result);

  Toolbox::SplitString(result, "", ',');
  EXPECT_TRUE(result.empty());

  Toolbox::SplitString(result, "a,", ',');
  EXPECT_EQ(std::set<std::string>({"a"}), result);
}

TEST(ToolboxJoinStrings, VectorAndSet)
{
  std::string result = "stale";
  Toolbox::JoinStrings(result, std::vector<std::string>(), ", ");
  EXPECT_EQ("", result);

  Toolbox::JoinStrings(result, std::vector<std::string>({"b", "", "a"}), ", ");
  EXPECT_EQ("b, , a", result);

  Toolbox::JoinStrings(result, std::vector<std::string>({"only"}), "/");
  EXPECT_EQ("only", result);

  Toolbox::JoinStrings(result, std::set<std::string>({"b", "a", "c"}), "");
  EXPECT_EQ("abc", result);

  result = "stale";
  Toolbox::JoinStrings(result, std::set<std::string>(), ",");
  EXPECT_EQ("", result);
}

TEST(ToolboxJoinStrings, UndoesTokenize)
{
  const std::string source = "1.5\\\\2.5\\\\";
  std::vector<std::string> tokens;
  Toolbox::TokenizeString(tokens, source, '\\');
  std::string joined;
  Toolbox::JoinStrings(joined, tokens, "\\");
  EXPECT_EQ(source, joined);
}

TEST(ToolboxRemoveSurroundingQuotes, Table)
{
  const struct
  {
    const char* value;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"\"", ""},
      {"\"\"", ""},
      {"\"a\"", "a"},
      {"\"a b\"", "a b"},
      {"\"a", "\"a"},
      {"a\"", "a\""},
      {"a", "a"},
      {"'a'", "'a'"},
      {"\"\"a\"\"", "\"a\""},
      {" \"a\" ", " \"a\" "},
  };
  for (const auto& c : cases)
  {
    std::string s = c.value;
    Toolbox::RemoveSurroundingQuotes(s);
    EXPECT_EQ(c.expected, s) << "[" << c.value << "]";
  }
}

TEST(ToolboxDetectEndianness, MatchesTheBytesInMemory)
{
  const uint16_t probe = 0x0102;
  const uint8_t first = *reinterpret_cast<const uint8_t*>(&probe);
  EXPECT_EQ(first == 0x02 ? Endianness_Little : Endianness_Big, Toolbox::DetectEndianness());
  EXPECT_EQ(Endianness_Little, Toolbox::DetectEndianness());
}

// ---------------------------------------------------------------------------------------------
// Wildcards

TEST(ToolboxWildcardToRegularExpression, Table)
{
  const struct
  {
    std::string pattern;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"a?.b*", "a.\\.b.*"},
      {"*", ".*"},
      {"\\", "\\\\"},
      {"\\*", "\\\\.*"},
      {"^.$|()[]+/{}", "\\^\\.\\$\\|\\(\\)\\[\\]\\+\\/\\{\\}"},
      {"\xe9t\xe9", "\xe9t\xe9"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::WildcardToRegularExpression(c.pattern)) << c.pattern;
  }
}

TEST(ToolboxWildcardToRegularExpression, FullMatchesLikeAShell)
{
  const struct
  {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.dcm", "CT1.dcm", true}, {"*.dcm", "CT1xdcm", false}, {"CT?", "CT1", true},
      {"CT?", "CT12", false},     {"a(b)*", "a(b)zz", true},   {"a+b", "a+b", true},
      {"a+b", "aab", false},      {"x\\y", "x\\y", true},      {"[ab]", "[ab]", true},
      {"[ab]", "a", false},       {"{1}", "{1}", true},        {"*", "", true},
      {"a/b", "a/b", true},       {"$^", "$^", true},          {"a|b", "a", false},
  };
  for (const auto& c : cases)
  {
    const boost::regex re(Toolbox::WildcardToRegularExpression(c.pattern));
    EXPECT_EQ(c.matches, boost::regex_match(std::string(c.text), re))
        << c.pattern << " on " << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// Variables

TEST(ToolboxSubstituteVariables, Table)
{
  const std::map<std::string, std::string> dictionary = {
      {"A", "1"}, {"B", "two"}, {"EMPTY", ""}, {"LOOP", "${A}"}, {"${A", "odd"}};

  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"no variable", "no variable"},
      {"x${A}y${B:-def}z", "x1ytwoz"},
      {"x${A}y${C:-def}z", "x1ydefz"},
      {"${MISSING}", ""},
      {"<${MISSING}>", "<>"},
      {"${EMPTY:-fallback}", ""},
      {"${C:-\"quoted default\"}", "quoted default"},
      {"${C:-'single quoted'}", "single quoted"},
      {"${A:-'unused'}", "1"},
      {"${C:-}", ""},
      {"${LOOP}", "${A}"}, // a value is not scanned again
      {"$A ${ A}", "$A "},
      {"$${A}", "$1"},
      {"${A}${B}", "1two"},
      {"${${A}", "odd"}, // the name runs up to the first closing brace
      {"${A", "${A"},
      {"${A:x}", "${A:x}"},
      {"${A:-x", "${A:-x"},
      {"${C:-\"x}", "${C:-\"x}"},
      {"${C:-'x\"}", "${C:-'x\"}"},
      {"${C:-'x'y}", "${C:-'x'y}"},
      {"${C:-\"x\"}${A}", "x1"},
      {"${C:-a}b}", "ab}"},
      {"${C:-a\"b}", "${C:-a\"b}"},
      {"${C:-\"\"}", ""},
      {"\xff${A}\xfe", "\xff"
                       "1\xfe"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::SubstituteVariables(c.source, dictionary)) << c.source;
  }
}

TEST(ToolboxSubstituteVariables, EmptyNameIsAnError)
{
  const std::map<std::string, std::string> dictionary = {{"A", "1"}};
  for (const char* source : {"${}", "x${}y", "${A}${}", "${:-default}", "${:-'x'}"})
  {
    EXPECT_EQ(ErrorCode_InternalError,
              GetRaisedCode([&]() { Toolbox::SubstituteVariables(source, dictionary); }))
        << source;
  }
}

namespace
{
  // The substitution as the documented regular expression defines it, to compare with.
  std::string SubstituteWithRegex(const std::string& source,
                                  const std::map<std::string, std::string>& dictionary)
  {
    static const boost::regex pattern("\\$\\{([^:]*?)\\}|\\$\\{([^:]*?):-([^'\"]*?)\\}|"
                                      "\\$\\{([^:]*?):-\"([^\"]*?)\"\\}|"
                                      "\\$\\{([^:]*?):-'([^']*?)'\\}");
    std::string result;
    std::string::const_iterator last = source.begin();
    for (boost::sregex_iterator it(source.begin(), source.end(), pattern), end; it != end; ++it)
    {
      const boost::smatch& m = *it;
      result.append(last, m[0].first);
      last = m[0].second;

      std::string name;
      std::string defaultValue;
      bool hasDefault = false;
      if (!m[1].str().empty())
      {
        name = m[1].str();
      }
      else
      {
        for (int group : {2, 4, 6})
        {
          if (!m[group].str().empty())
          {
            name = m[group].str();
            defaultValue = m[group + 1].str();
            hasDefault = true;
            break;
          }
        }
        if (name.empty())
        {
          return "<InternalError>";
        }
      }

      std::map<std::string, std::string>::const_iterator found = dictionary.find(name);
      if (found != dictionary.end())
      {
        result += found->second;
      }
      else if (hasDefault)
      {
        result += defaultValue;
      }
    }
    result.append(last, source.end());
    return result;
  }
} // namespace

TEST(ToolboxSubstituteVariables, AgreesWithTheRegularExpressionOnRandomTexts)
{
  const std::map<std::string, std::string> dictionary = {
      {"a", "<A>"}, {"b", "<B>"}, {"a\n", "<A-NL>"}, {"-", "<DASH>"}};
  const char alphabet[] = {'$', '{', '}', ':', '-', '\'', '"', 'a', 'b', '\n', '\0'};

  std::mt19937 generator(20240607);
  std::uniform_int_distribution<int> length(0, 24);
  std::uniform_int_distribution<int> letter(0, sizeof(alphabet) - 1);

  for (int i = 0; i < 50000; i++)
  {
    std::string source;
    const int n = length(generator);
    for (int j = 0; j < n; j++)
    {
      source += alphabet[letter(generator)];
    }
    // Give most texts a head start so that many of them hold a reference.
    if (i % 2 == 0)
    {
      source = "${" + source;
    }

    const std::string expected = SubstituteWithRegex(source, dictionary);
    std::string actual;
    try
    {
      actual = Toolbox::SubstituteVariables(source, dictionary);
    }
    catch (const VelkoraException& e)
    {
      actual = (e.GetErrorCode() == ErrorCode_InternalError ? "<InternalError>" : "<Other>");
    }
    ASSERT_EQ(expected, actual) << "source: [" << source << "]";
  }
}

TEST(ToolboxSubstituteVariables, HugeTextsStayLinear)
{
  const std::map<std::string, std::string> dictionary = {{"A", "1"}};

  // Unterminated references everywhere: a backtracking engine rescans to the end for each one.
  std::string opened;
  for (int i = 0; i < 200000; i++)
  {
    opened += "${a:-'";
  }
  EXPECT_EQ(opened, Toolbox::SubstituteVariables(opened, dictionary));

  std::string many;
  for (int i = 0; i < 200000; i++)
  {
    many += "${A}.";
  }
  const std::string result = Toolbox::SubstituteVariables(many, dictionary);
  EXPECT_EQ(400000u, result.size());

  const std::string nasty = HugeNastyText();
  EXPECT_NO_THROW(Toolbox::SubstituteVariables(nasty, dictionary));
}

// ---------------------------------------------------------------------------------------------
// URIs

TEST(ToolboxSplitUriComponents, Valid)
{
  typedef std::vector<std::string> Components;
  const struct
  {
    const char* uri;
    Components expected;
  } cases[] = {
      {"/", {}},
      {"/a", {"a"}},
      {"/a/", {"a"}},
      {"/a/b", {"a", "b"}},
      {"/a/b/", {"a", "b"}},
      {"/studies/1.2.3/series", {"studies", "1.2.3", "series"}},
      {"/%zz/%/\xff\xfe", {"%zz", "%", "\xff\xfe"}},
      {"/ /+", {" ", "+"}},
  };
  for (const auto& c : cases)
  {
    Components components = {"stale"};
    Toolbox::SplitUriComponents(components, c.uri);
    EXPECT_EQ(c.expected, components) << c.uri;
  }
}

TEST(ToolboxSplitUriComponents, Invalid)
{
  for (const char* uri : {"", "abc", "a/b", "//", "/a//b", "/a//", "///", " /a", "\\a"})
  {
    std::vector<std::string> components = {"stale"};
    EXPECT_EQ(ErrorCode_UriSyntax,
              GetRaisedCode([&]() { Toolbox::SplitUriComponents(components, uri); }))
        << "[" << uri << "]";
    EXPECT_TRUE(components.empty() || components.front() != "stale") << "not cleared: " << uri;
  }
}

TEST(ToolboxSplitUriComponents, HugeUri)
{
  std::string uri;
  for (int i = 0; i < 300000; i++)
  {
    uri += "/c" + std::to_string(i % 10);
  }
  std::vector<std::string> components;
  Toolbox::SplitUriComponents(components, uri);
  ASSERT_EQ(300000u, components.size());
  EXPECT_EQ("c9", components.back());
  EXPECT_EQ(uri, Toolbox::FlattenUri(components));

  uri += "//x";
  EXPECT_EQ(ErrorCode_UriSyntax,
            GetRaisedCode([&]() { Toolbox::SplitUriComponents(components, uri); }));
}

TEST(ToolboxTruncateUri, Table)
{
  const std::vector<std::string> source = {"a", "b", "c"};
  std::vector<std::string> target = {"stale"};

  Toolbox::TruncateUri(target, source, 0);
  EXPECT_EQ(source, target);
  Toolbox::TruncateUri(target, source, 1);
  EXPECT_EQ(std::vector<std::string>({"b", "c"}), target);
  Toolbox::TruncateUri(target, source, 2);
  EXPECT_EQ(std::vector<std::string>({"c"}), target);
  Toolbox::TruncateUri(target, source, 3);
  EXPECT_TRUE(target.empty());
  target = {"stale"};
  Toolbox::TruncateUri(target, source, 1000);
  EXPECT_TRUE(target.empty());

  std::vector<std::string> same = source;
  Toolbox::TruncateUri(same, same, 1);
  EXPECT_EQ(std::vector<std::string>({"b", "c"}), same);
  Toolbox::TruncateUri(same, same, 5);
  EXPECT_TRUE(same.empty());
}

TEST(ToolboxIsChildUri, Table)
{
  typedef std::vector<std::string> C;
  EXPECT_TRUE(Toolbox::IsChildUri(C(), C()));
  EXPECT_TRUE(Toolbox::IsChildUri(C(), C({"a"})));
  EXPECT_TRUE(Toolbox::IsChildUri(C({"a"}), C({"a"})));
  EXPECT_TRUE(Toolbox::IsChildUri(C({"a"}), C({"a", "b"})));
  EXPECT_FALSE(Toolbox::IsChildUri(C({"a"}), C()));
  EXPECT_FALSE(Toolbox::IsChildUri(C({"a", "b"}), C({"a"})));
  EXPECT_FALSE(Toolbox::IsChildUri(C({"a"}), C({"b", "a"})));
  EXPECT_FALSE(Toolbox::IsChildUri(C({"a", "b"}), C({"a", "c", "d"})));
}

TEST(ToolboxFlattenUri, Table)
{
  typedef std::vector<std::string> C;
  EXPECT_EQ("/", Toolbox::FlattenUri(C()));
  EXPECT_EQ("/", Toolbox::FlattenUri(C(), 3));
  EXPECT_EQ("/a/b", Toolbox::FlattenUri(C({"a", "b"})));
  EXPECT_EQ("/a/b", Toolbox::FlattenUri(C({"a", "b"}), 0));
  EXPECT_EQ("/b", Toolbox::FlattenUri(C({"a", "b"}), 1));
  EXPECT_EQ("/", Toolbox::FlattenUri(C({"a", "b"}), 2));
  EXPECT_EQ("/", Toolbox::FlattenUri(C({"a", "b"}), 200));
}

TEST(ToolboxJoinUri, Table)
{
  const struct
  {
    const char* base;
    const char* uri;
    const char* expected;
  } cases[] = {
      {"", "", ""},
      {"x", "", "x"},
      {"", "/y", "/y"},
      {"", "y", "y"},
      {"x/", "/y", "x/y"},
      {"x", "y", "x/y"},
      {"x/", "y", "x/y"},
      {"x", "/y", "x/y"},
      {"/", "/", "/"},
      {"x//", "//y", "x///y"},
      {"http://h/", "/a", "http://h/a"},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, Toolbox::JoinUri(c.base, c.uri)) << c.base << " + " << c.uri;
  }
}

TEST(ToolboxUriEncode, Table)
{
  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"a b", "a%20b"},
      {"/a/b/", "/a/b/"},
      {"\xe9", "%E9"},
      {"AZaz09-._~/", "AZaz09-._~/"},
      {"%+?&=#", "%25%2B%3F%26%3D%23"},
      {std::string("\0\x01\x7f\x80\xff", 5), "%00%01%7F%80%FF"},
      {"\xc3\xa9t\xc3\xa9", "%C3%A9t%C3%A9"},
  };
  for (const auto& c : cases)
  {
    std::string target = "stale";
    Toolbox::UriEncode(target, c.source);
    EXPECT_EQ(c.expected, target);
  }
}

TEST(ToolboxUriEncode, TargetMayBeTheSource)
{
  std::string s = "a b/\xe9";
  Toolbox::UriEncode(s, s);
  EXPECT_EQ("a%20b/%E9", s);
}

TEST(ToolboxUriEncode, AllBytesRoundTripThroughUrlDecode)
{
  const std::string all = AllBytes();
  std::string encoded;
  Toolbox::UriEncode(encoded, all);
  // Only letters, digits and five signs stay bare: 256 - 62 - 5 bytes take three characters.
  EXPECT_EQ(62u + 5u + 3u * (256u - 62u - 5u), encoded.size());
  Toolbox::UrlDecode(encoded);
  EXPECT_EQ(all, encoded);
}

TEST(ToolboxUrlDecode, Table)
{
  const struct
  {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"a+b%41", "a bA"},
      {"%", "%"},
      {"%4", "%4"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"%%41", "%A"},
      {"%4%41", "%4A"},
      {"%41%", "A%"},
      {"%41%4", "A%4"},
      {"%e9", "\xe9"},
      {"%E9", "\xe9"},
      {"%c3%A9", "\xc3\xa9"},
      {"%00x", std::string("\0x", 2)},
      {"%-1", "%-1"},
      {"% 1", "% 1"},
      {"%4 ", "%4 "},
      {"%2B", "+"},
      {"%2b+", "+ "},
      {"+++", "   "},
      {"/a%2Fb", "/a/b"},
      {"\xff%\xfe", "\xff%\xfe"},
      {"%\xc3\xa9", "%\xc3\xa9"},
  };
  for (const auto& c : cases)
  {
    std::string s = c.source;
    Toolbox::UrlDecode(s);
    EXPECT_EQ(c.expected, s) << "[" << c.source << "]";
  }
}

TEST(ToolboxUrlDecode, MalformedEscapesStayAsTheyStand)
{
  // Non-hexadecimal letters once gave arbitrary bytes: "%If" a slash, "%Ie%Ie" a "..".
  for (const char* source :
       {"%zz", "%gG", "%Zz", "%0z", "%z0", "%If", "%Ie%Ie", "%G0", "%0G", "%/a", "%.."})
  {
    std::string s = source;
    Toolbox::UrlDecode(s);
    EXPECT_EQ(source, s);
  }

  std::string s = "%Ie%Ie%2F%2e%2E%41%4G";
  Toolbox::UrlDecode(s);
  EXPECT_EQ("%Ie%Ie/..A%4G", s);
}

TEST(ToolboxUrlDecode, HugeInputs)
{
  // Percent-heavy, every escape valid.
  std::string encoded;
  std::string expected;
  for (int i = 0; i < 400000; i++)
  {
    encoded += "%41+";
    expected += "A ";
  }
  Toolbox::UrlDecode(encoded);
  EXPECT_EQ(expected, encoded);

  // A megabyte of broken escapes and invalid UTF-8 must come out no longer than it went in.
  std::string nasty = HugeNastyText();
  const size_t before = nasty.size();
  Toolbox::UrlDecode(nasty);
  EXPECT_LE(nasty.size(), before);
  EXPECT_GT(nasty.size(), before / 2);

  std::string percents(1 << 20, '%');
  Toolbox::UrlDecode(percents);
  EXPECT_EQ(std::string(1 << 20, '%'), percents);
}

// ---------------------------------------------------------------------------------------------
// Framework start

TEST_F(ToolboxLogCapture, InitializeOpenSslOnlySaysItIsDisabled)
{
  Toolbox::InitializeOpenSsl();
  EXPECT_TRUE(NothingWritten()); // INFO is off

  Logging::EnableInfoLevel(true);
  Toolbox::InitializeOpenSsl();
  Toolbox::FinalizeOpenSsl();
  EXPECT_EQ(1u, CountOccurrences(GetAllLogs(), "OpenSSL is disabled\n"));
  EXPECT_EQ('I', GetAllLogs()[0]);
}

TEST_F(ToolboxLogCapture, InitializeFrameworkStartsTheLogBeforeTheToolboxReports)
{
  FinalizeFramework();
  Logging::EnableInfoLevel(true);

  testing::internal::CaptureStderr();
  InitializeFramework("", false);
  const std::string output = testing::internal::GetCapturedStderr();

  // Started the other way round, the toolbox's message would meet a finalized log.
  EXPECT_EQ(std::string::npos, output.find("Trying to log a message after the finalization"));
  EXPECT_EQ('I', output[0]) << output;
  EXPECT_EQ(1u, CountOccurrences(output, "] OpenSSL is disabled\n")) << output;
}

TEST(ToolboxFramework, InitializeThenFinalize)
{
  InitializeFramework("", false);
  InitializeFramework("en_US.UTF-8", true); // twice is harmless, arguments ignored

  std::stringstream log;
  Logging::SetErrorWarnInfoLoggingStreams(log, log, log);
  LOG(WARNING) << "framework is up";
  EXPECT_NE(std::string::npos, log.str().find("framework is up"));

  FinalizeFramework();

  // After the end, stand-alone messages are refused instead of reaching the old streams.
  LOG(WARNING) << "too late";
  EXPECT_EQ(std::string::npos, log.str().find("too late"));

  InitializeFramework("", false);
  Logging::SetErrorWarnInfoLoggingStreams(std::cerr, std::cerr, std::cerr);
}
