// Tests of the toolbox (strings, URIs, JSON, lines, wildcards, variables, timer) and of the
// framework's start and stop.
#include "Toolbox.h"

#include "Logging.h"
#include "VelkoraException.h"
#include "VelkoraFramework.h"
#include "support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Every byte value once, so that a function sees all of them, NUL and 0x80-0xFF included.
  std::string AllBytes()
  {
    std::string s;
    for (int i = 0; i < 256; i++)
    {
      s.push_back(static_cast<char>(i));
    }
    return s;
  }

  // A megabyte that starts with invalid UTF-8 and mixes in every kind of trouble.
  std::string HugeNastyText()
  {
    std::string s;
    s.reserve(1 << 20);
    const std::string chunk = std::string("\xff\xfe%\xc3(%4%zz+/\\,${a") + AllBytes();
    while (s.size() < (1u << 20))
    {
      s += chunk;
    }
    return s;
  }

  // The timer and the framework's start write to the log.
  using ToolboxLogCapture = TestSupport::LogCaptureTest;
} // namespace

// ---------------------------------------------------------------------------------------------
// Strings

TEST(ToolboxCase, MapsOnlyAsciiLetters)
{
  // The zero byte is appended as a char because a literal converted to std::string ends at its
  // first null. The bytes E9, C9 and FF are letters in Latin-1, so a locale-dependent conversion
  // could change them, and here they have to stay.
  std::string s = std::string("aZ09-\xe9\xc9\xff") + '\0' + "mIxEd";
  std::string upper;
  Toolbox::ToUpperCase(upper, s);
  EXPECT_EQ(std::string("AZ09-\xe9\xc9\xff") + '\0' + "MIXED", upper);

  std::string lower;
  Toolbox::ToLowerCase(lower, s);
  EXPECT_EQ(std::string("az09-\xe9\xc9\xff") + '\0' + "mixed", lower);

  // The in-place overloads must agree with the two-argument ones, so the strings computed above
  // serve as the expected values.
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
    // Lower-case ASCII letters sit 32 above their capitals: 'a' is 97 and becomes 65, 'A'. Every
    // other byte, including those from 128 up, is expected back unchanged.
    const char expected = (i >= 'a' && i <= 'z') ? static_cast<char>(i - 32) : static_cast<char>(i);
    EXPECT_EQ(expected, upper[i]) << "byte " << i;
  }
}

TEST(ToolboxCase, ResultMayBeTheSource)
{
  std::string s = "abc";
  // Source and result are the same object here, so an implementation that cleared the result
  // before reading the source would return an empty string.
  Toolbox::ToUpperCase(s, s);
  EXPECT_EQ("ABC", s);
  Toolbox::ToLowerCase(s, s);
  EXPECT_EQ("abc", s);
}

TEST(ToolboxStripSpaces, Table)
{
  // The fields are std::string because the last row holds a null byte, which needs the constructor
  // with a length. That null is no white space, so the space behind it counts as inner text and
  // stays.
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
  // A prefix longer than the text is refused, and the comparison must not run past the end of the
  // text.
  EXPECT_FALSE(Toolbox::StartsWith("abc", "abcd"));
  EXPECT_FALSE(Toolbox::StartsWith("", "a"));
  EXPECT_FALSE(Toolbox::StartsWith("abc", "b"));
  EXPECT_FALSE(Toolbox::StartsWith("Abc", "a"));
}

TEST(ToolboxIsInteger, Table)
{
  // Only the form is checked, not the range: 23 nines pass although no 64-bit integer holds them.
  // Surrounding white space is accepted and a plus sign is not, the reverse of ParseInteger64 on
  // both points.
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
  // The limits are not symmetric: 9223372036854775808 is accepted with a minus sign and refused
  // without one, so an overflow check has to take the sign into account. No white space is
  // skipped, and the whole text must be used up.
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
    // 42 is a marker that no accepted row yields. Finding it again after a refusal proves that a
    // failed parse leaves the caller's variable untouched.
    int64_t value = 42;
    EXPECT_EQ(c.accepted, Toolbox::ParseInteger64(value, c.value)) << "[" << c.value << "]";
    EXPECT_EQ(c.accepted ? c.expected : 42, value) << "[" << c.value << "]";
  }
}

TEST(ToolboxParseDouble, DecimalFormsOnly)
{
  // The mantissa needs a digit on at least one side of the point, so "5." and "+.5" pass while "."
  // and "e3" do not, and an exponent needs a digit of its own. Overflow is a refusal rather than
  // an infinity. The names of special values and hexadecimal forms, which strtod would take, are
  // refused too.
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
    // The comparison is exact on purpose: the parsed value must be the same double that the
    // compiler makes of the literal, not merely one close to it.
    EXPECT_EQ(c.accepted ? c.expected : 42, value) << "[" << c.value << "]";
  }

  // A range of a larger text: the character after it is not read.
  const std::string text = "12.5\\7";
  double value = 0;
  // The end pointer is exclusive: data() + 4 leaves the four characters "12.5" and stops in front
  // of the backslash.
  EXPECT_TRUE(Toolbox::ParseDouble(value, text.data(), text.data() + 4));
  EXPECT_EQ(12.5, value);
}

TEST(ToolboxTokenizeString, Table)
{
  typedef std::vector<std::string> Tokens;
  // TokenizeString gives one token more than there are separators, so "a,b,," with three gives
  // four. SplitString gives the same list less one empty token at the end, which leaves three
  // there and none at all for an empty source.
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
    // The old content must vanish: both functions replace the vector's content instead of
    // appending to it.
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
  // The backslash separates the values of a DICOM element, and 100000 of them make a copy of the
  // remaining text per token noticeably slow.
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
  // An assertion rather than an expectation, because the lines below index the vector and would
  // read out of bounds if it were too short.
  ASSERT_EQ(100000u, tokens.size());
  EXPECT_EQ("0", tokens.front());
  EXPECT_EQ("54321", tokens[54321]);
  EXPECT_EQ("99999", tokens.back());
}

TEST(ToolboxSplitString, IntoSet)
{
  std::set<std::string> result = {"stale"};
  // The tokens are b, a, b, an empty one and c. The second b merges into the first, the inner
  // empty token stays, and the one after the last comma is dropped, which leaves four entries.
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

  // Empty items still get their separators, so the two around the middle item meet and give "b, ,
  // a".
  Toolbox::JoinStrings(result, std::vector<std::string>({"b", "", "a"}), ", ");
  EXPECT_EQ("b, , a", result);

  Toolbox::JoinStrings(result, std::vector<std::string>({"only"}), "/");
  EXPECT_EQ("only", result);

  // A set is joined in its sorted order, not in the order in which it was filled.
  Toolbox::JoinStrings(result, std::set<std::string>({"b", "a", "c"}), "");
  EXPECT_EQ("abc", result);

  result = "stale";
  Toolbox::JoinStrings(result, std::set<std::string>(), ",");
  EXPECT_EQ("", result);
}

TEST(ToolboxJoinStrings, UndoesTokenize)
{
  // The text holds four backslashes and so gives five tokens, two of them empty at the end. The
  // round trip works with TokenizeString only, since SplitString would drop the last token and
  // lose a backslash.
  const std::string source = "1.5\\\\2.5\\\\";
  std::vector<std::string> tokens;
  Toolbox::TokenizeString(tokens, source, '\\');
  std::string joined;
  Toolbox::JoinStrings(joined, tokens, "\\");
  EXPECT_EQ(source, joined);
}

TEST(ToolboxRemoveSurroundingQuotes, Table)
{
  // At most one pair of double quotes goes, and only if it stands at the very ends: a space
  // outside keeps it. A lone quote is both first and last character and leaves an empty string.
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
  // The low byte of 0x0102 is 0x02, so a little-endian machine stores 0x02 at the lower address.
  const uint16_t probe = 0x0102;
  const uint8_t first = *reinterpret_cast<const uint8_t*>(&probe);
  EXPECT_EQ(first == 0x02 ? Endianness_Little : Endianness_Big, Toolbox::DetectEndianness());
  // This also pins the result to little-endian, so the test passes only on such machines.
  EXPECT_EQ(Endianness_Little, Toolbox::DetectEndianness());
}

// ---------------------------------------------------------------------------------------------
// Wildcards

TEST(ToolboxWildcardToRegularExpression, Table)
{
  // Only the question mark and the star are wild, becoming "." and ".*"; characters special to a
  // regular expression are escaped. A backslash in the pattern is an ordinary character and does
  // not protect a star behind it: "\*" means a backslash followed by anything.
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
    // The expression carries no anchors, so the caller must ask for a full match. With a search,
    // "CT?" would also accept "CT12", because "CT1" is found inside it.
    const boost::regex re(Toolbox::WildcardToRegularExpression(c.pattern));
    EXPECT_EQ(c.matches, boost::regex_match(std::string(c.text), re))
        << c.pattern << " on " << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// Variables

TEST(ToolboxSubstituteVariables, Table)
{
  // EMPTY is present but has no text, which differs from a missing name. The key "${A" can be
  // reached because a name may itself contain a dollar sign and an opening brace.
  const std::map<std::string, std::string> dictionary = {
      {"A", "1"}, {"B", "two"}, {"EMPTY", ""}, {"LOOP", "${A}"}, {"${A", "odd"}};

  // A default applies only if the name is missing, so "${EMPTY:-fallback}" gives nothing, unlike
  // in a shell. An unquoted default ends at the first closing brace: "${C:-a}b}" gives "a" and
  // then the plain text "b}". References that fit no form, such as those with unpaired quotes, are
  // copied as they stand. The last row splits its literal because "\xff1" would be read as one
  // longer hexadecimal escape.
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
  // One empty name fails the whole call, even after a valid reference and even if a default is
  // given.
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
    // Four forms are tried in this order: name alone (group 1), then name and default unquoted (2
    // and 3), in double quotes (4 and 5) and in single quotes (6 and 7). Names exclude the colon,
    // so "${A:x}" matches none of them. Unquoted defaults exclude both quote signs, so a default
    // with unpaired quotes cannot slip through as plain text.
    static const boost::regex pattern("\\$\\{([^:]*?)\\}|\\$\\{([^:]*?):-([^'\"]*?)\\}|"
                                      "\\$\\{([^:]*?):-\"([^\"]*?)\"\\}|"
                                      "\\$\\{([^:]*?):-'([^']*?)'\\}");
    std::string result;
    // Marks the end of the source text already handled; what lies between it and the next match is
    // copied unchanged.
    std::string::const_iterator last = source.begin();
    for (boost::sregex_iterator it(source.begin(), source.end(), pattern), end; it != end; ++it)
    {
      const boost::smatch& m = *it;
      result.append(last, m[0].first);
      last = m[0].second;

      std::string name;
      std::string defaultValue;
      bool hasDefault = false;
      // An empty group 1 means either that another form matched or that the name itself is empty.
      // The loop below tells them apart: if no name group holds text, the name was empty.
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
          // The partial result is thrown away, just as an exception from SubstituteVariables would
          // leave none. The caller turns that exception into the same marker.
          return "<InternalError>";
        }
      }

      std::map<std::string, std::string>::const_iterator found = dictionary.find(name);
      // The value is appended to the result and never searched for references, since the iterator
      // runs over the source alone. A missing name without a default adds nothing.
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
  // The keys "a\n" and "-" can be built from the alphabet below, so odd names are also found at
  // times: "${-}" gives "<DASH>".
  const std::map<std::string, std::string> dictionary = {
      {"a", "<A>"}, {"b", "<B>"}, {"a\n", "<A-NL>"}, {"-", "<DASH>"}};
  // A plain array rather than a string literal, so the null is one of the eleven letters and no
  // hidden terminator follows. The highest index is therefore sizeof minus one, which the
  // distribution includes.
  const char alphabet[] = {'$', '{', '}', ':', '-', '\'', '"', 'a', 'b', '\n', '\0'};

  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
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
    // Stops at the first difference, so that one fault does not print thousands of texts.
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
  // No closing brace exists in these 1.2 million characters, so nothing is a reference and the
  // text must come back unchanged.
  EXPECT_EQ(opened, Toolbox::SubstituteVariables(opened, dictionary));

  std::string many;
  for (int i = 0; i < 200000; i++)
  {
    many += "${A}.";
  }
  const std::string result = Toolbox::SubstituteVariables(many, dictionary);
  // Each "${A}." shrinks to "1.", two characters for each of the 200000 repetitions.
  EXPECT_EQ(400000u, result.size());

  const std::string nasty = HugeNastyText();
  EXPECT_NO_THROW(Toolbox::SubstituteVariables(nasty, dictionary));
}

// ---------------------------------------------------------------------------------------------
// URIs

TEST(ToolboxSplitUriComponents, Valid)
{
  typedef std::vector<std::string> Components;
  // The leading slash is required and a single one at the end is ignored, so "/a" and "/a/" are
  // equal and "/" has no components. Escapes are not decoded or checked here: "%zz" and a lone "%"
  // pass through.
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
  // Empty components are errors wherever they stand. "/a//" fails although "/a/" is valid, because
  // only one slash may close the URI.
  for (const char* uri : {"", "abc", "a/b", "//", "/a//b", "/a//", "///", " /a", "\\a"})
  {
    std::vector<std::string> components = {"stale"};
    EXPECT_EQ(ErrorCode_UriSyntax,
              GetRaisedCode([&]() { Toolbox::SplitUriComponents(components, uri); }))
        << "[" << uri << "]";
    // After an error the vector may hold the components read so far, but nothing from before the
    // call.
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
  // The last index is 299999, whose remainder by 10 is 9.
  EXPECT_EQ("c9", components.back());
  EXPECT_EQ(uri, Toolbox::FlattenUri(components));

  // Puts the empty component behind 300000 good ones, so the error shows up only near the end of
  // the scan.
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
  // The number counts the components removed from the front: one leaves b and c, and three or more
  // leave nothing.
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
  // Target and source are the same vector, so it must not be cleared before the remaining
  // components have been taken from it.
  Toolbox::TruncateUri(same, same, 1);
  EXPECT_EQ(std::vector<std::string>({"b", "c"}), same);
  Toolbox::TruncateUri(same, same, 5);
  EXPECT_TRUE(same.empty());
}

TEST(ToolboxIsChildUri, Table)
{
  typedef std::vector<std::string> C;
  // The first argument is the base and the second the URI under test. The base must be a prefix,
  // component by component, and a URI counts as a child of itself.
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
  // The result is never empty: when no component is left, whether the list is empty or the start
  // level lies past its end, the root "/" comes back.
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
  // Exactly one slash joins two non-empty sides: it is added if both lack it, and one is dropped
  // if both have it, so "x//" and "//y" keep three of their four. If a side is empty, the other is
  // returned as it is, with no slash added.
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
  // Slashes stay bare so that a path keeps its structure, while the percent sign is encoded, so
  // encoding twice changes the text again. Each byte is encoded by itself with upper-case digits,
  // so a two-byte UTF-8 character gives two escapes.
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
  // The output grows from 5 to 9 bytes, so writing it straight over the source would destroy bytes
  // not yet read.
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
  // UrlDecode turns a bare plus into a space. The round trip still holds because UriEncode writes
  // a real plus as "%2B" and a space as "%20".
  Toolbox::UrlDecode(encoded);
  EXPECT_EQ(all, encoded);
}

TEST(ToolboxUrlDecode, Table)
{
  // A percent sign without two hexadecimal digits is kept, and reading goes on with the very next
  // character: in "%%41" the first sign stays and "%41" still gives "A". Decoding happens once, so
  // the plus from "%2B" does not turn into a space.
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

TEST(ToolboxUrlDecode, SloppyEscapesGiveOneByte)
{
  for (const char* source : {"%zz", "%gG", "%Zz", "%0z", "%z0"})
  {
    std::string s = source;
    EXPECT_NO_THROW(Toolbox::UrlDecode(s));
    EXPECT_EQ(1u, s.size()) << source;
  }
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
  // The size has to be saved first, because decoding overwrites the text.
  const size_t before = nasty.size();
  Toolbox::UrlDecode(nasty);
  EXPECT_LE(nasty.size(), before);
  // The lower bound catches a decoder that cuts the text short, which the upper bound alone would
  // let pass.
  EXPECT_GT(nasty.size(), before / 2);

  std::string percents(1 << 20, '%');
  Toolbox::UrlDecode(percents);
  EXPECT_EQ(std::string(1 << 20, '%'), percents);
}

// ---------------------------------------------------------------------------------------------
// JSON fields

TEST(ToolboxHasField, Table)
{
  Json::Value json(Json::objectValue);
  json["s"] = "text";
  json["i"] = -3;
  json["b"] = true;
  json["n"] = Json::nullValue;

  EXPECT_TRUE(HasField(json, "s", Json::stringValue));
  EXPECT_TRUE(HasField(json, "i", Json::intValue));
  EXPECT_TRUE(HasField(json, "b", Json::booleanValue));
  EXPECT_TRUE(HasField(json, "n", Json::nullValue));
  EXPECT_FALSE(HasField(json, "missing", Json::stringValue));
  EXPECT_FALSE(HasField(json, "", Json::stringValue));

  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&]() { HasField(json, "s", Json::intValue); }));
  EXPECT_EQ(ErrorCode_BadParameterType,
            GetRaisedCode([&]() { HasField(json, "i", Json::stringValue); }));

  for (const Json::Value& notObject :
       {Json::Value(), Json::Value(3), Json::Value("s"), Json::Value(Json::arrayValue)})
  {
    EXPECT_FALSE(HasField(notObject, "s", Json::stringValue));
  }
}

TEST(ToolboxHasField, KeyWithNulByte)
{
  Json::Value json(Json::objectValue);
  const std::string key("a\0b", 3);
  json[key] = 1;
  EXPECT_TRUE(HasField(json, key, Json::intValue));
  EXPECT_FALSE(HasField(json, "a", Json::intValue));
}

TEST(ToolboxGetJsonFields, DefaultsAndValues)
{
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(
      json,
      "{\"s\": \"v\", \"b\": false, \"i\": -7, \"u\": 12, \"neg\": -1, \"big\": 5000000000}"));

  EXPECT_EQ("v", Toolbox::GetJsonStringField(json, "s", "d"));
  EXPECT_EQ("d", Toolbox::GetJsonStringField(json, "missing", "d"));
  EXPECT_FALSE(Toolbox::GetJsonBooleanField(json, "b", true));
  EXPECT_TRUE(Toolbox::GetJsonBooleanField(json, "missing", true));
  EXPECT_EQ(-7, Toolbox::GetJsonIntegerField(json, "i", 42));
  EXPECT_EQ(42, Toolbox::GetJsonIntegerField(json, "missing", 42));
  EXPECT_EQ(12u, Toolbox::GetJsonUnsignedIntegerField(json, "u", 3));
  EXPECT_EQ(3u, Toolbox::GetJsonUnsignedIntegerField(json, "missing", 3));

  // A default that does not fit an int must still come back as it was given.
  const unsigned int largeDefault = std::numeric_limits<unsigned int>::max();
  EXPECT_EQ(largeDefault, Toolbox::GetJsonUnsignedIntegerField(json, "missing", largeDefault));

  // Not an object at all: every default.
  const Json::Value array(Json::arrayValue);
  EXPECT_EQ("d", Toolbox::GetJsonStringField(array, "s", "d"));
  EXPECT_EQ(5, Toolbox::GetJsonIntegerField(array, "i", 5));
}

TEST(ToolboxGetJsonFields, Errors)
{
  Json::Value json;
  // The reader stores a positive number above INT_MAX with the uint type, a negative one below
  // INT_MIN with the (64-bit) int type.
  ASSERT_TRUE(Toolbox::ReadJson(json, "{\"s\": \"v\", \"i\": 1, \"neg\": -1, \"big\": 5000000000,"
                                      " \"low\": -5000000000, \"real\": 1.5, \"b\": true}"));
  json["uint"] = Json::Value(7u);

  const struct
  {
    std::function<void()> call;
    ErrorCode expected;
  } cases[] = {
      {[&]() { Toolbox::GetJsonStringField(json, "i", ""); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonBooleanField(json, "s", false); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "s", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "real", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "b", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "uint", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "big", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonIntegerField(json, "low", 0); }, ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "neg", 0); },
       ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "big", 0); }, ErrorCode_BadParameterType},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "low", 0); },
       ErrorCode_ParameterOutOfRange},
      {[&]() { Toolbox::GetJsonUnsignedIntegerField(json, "s", 0); }, ErrorCode_BadParameterType},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
  {
    EXPECT_EQ(cases[i].expected, GetRaisedCode(cases[i].call)) << "case " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// JSON reading and writing

TEST(ToolboxReadJson, ValidDocuments)
{
  const struct
  {
    std::string text;
    Json::ValueType type;
  } cases[] = {
      {"{}", Json::objectValue},
      {"[]", Json::arrayValue},
      {"  {\"a\": [1, 2.5, \"x\", true, null]}  ", Json::objectValue},
      {"3", Json::intValue},
      {"\"text\"", Json::stringValue},
      {"null", Json::nullValue},
      {"// leading comment\n{\"a\": 1 /* inner */}", Json::objectValue},
      {"{\"\\u00e9\": \"\xc3\xa9\"}", Json::objectValue},
  };
  for (const auto& c : cases)
  {
    Json::Value a = "stale";
    EXPECT_TRUE(Toolbox::ReadJson(a, c.text)) << c.text;
    EXPECT_EQ(c.type, a.type()) << c.text;

    Json::Value b = "stale";
    EXPECT_TRUE(Toolbox::ReadJsonWithoutComments(b, c.text)) << c.text;
    EXPECT_EQ(a, b) << c.text;

    Json::Value d = "stale";
    EXPECT_TRUE(Toolbox::ReadJson(d, c.text.data(), c.text.size())) << c.text;
    EXPECT_EQ(a, d) << c.text;
  }
}

TEST(ToolboxReadJson, BufferNeedNotEndWithNul)
{
  const char buffer[] = {'[', '1', ',', '2', ']', 'x', 'x'};
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(json, buffer, 5));
  ASSERT_EQ(2u, json.size());
  EXPECT_EQ(2, json[1].asInt());

  EXPECT_FALSE(Toolbox::ReadJson(json, buffer, 4)); // "[1,2" is cut short
}

TEST(ToolboxReadJson, MalformedDocumentsReturnFalse)
{
  std::string deep(100000, '[');
  deep += std::string(100000, ']');

  const std::string cases[] = {
      "",
      " ",
      "{",
      "{\"a\": }",
      "[1, 2",
      "{\"a\" 1}",
      "tru",
      "\"unterminated",
      "{'single': 1}",
      "\xff\xfe{}",
      std::string("{\"a\"\0: 1}", 9),
      deep, // nested far beyond what the reader accepts
      HugeNastyText(),
  };
  for (const std::string& text : cases)
  {
    Json::Value json = "stale";
    bool ok = true;
    EXPECT_NO_THROW(ok = Toolbox::ReadJson(json, text)) << text.substr(0, 40);
    EXPECT_FALSE(ok) << text.substr(0, 40);

    EXPECT_NO_THROW(ok = Toolbox::ReadJsonWithoutComments(json, text)) << text.substr(0, 40);
    EXPECT_FALSE(ok) << text.substr(0, 40);
  }

  Json::Value json;
  EXPECT_FALSE(Toolbox::ReadJson(json, nullptr, 0));
  EXPECT_FALSE(Toolbox::ReadJson(json, nullptr, 10));
}

TEST(ToolboxReadJson, CommentsKeptOrDropped)
{
  const std::string text = "{\n  // the answer\n  \"a\": 42\n}";

  Json::Value withComments;
  ASSERT_TRUE(Toolbox::ReadJson(withComments, text));
  std::string styled;
  Toolbox::WriteStyledJson(styled, withComments);
  EXPECT_NE(std::string::npos, styled.find("the answer"));

  Json::Value withoutComments;
  ASSERT_TRUE(Toolbox::ReadJsonWithoutComments(withoutComments, text));
  Toolbox::WriteStyledJson(styled, withoutComments);
  EXPECT_EQ(std::string::npos, styled.find("the answer"));
  EXPECT_EQ(42, withoutComments["a"].asInt());
}

TEST(ToolboxWriteJson, FastIsOneLineAndStyledIsIndented)
{
  Json::Value json(Json::objectValue);
  json["a"] = 1;
  json["b"] = Json::Value(Json::arrayValue);
  json["b"].append("x");
  json["c"]["d"] = 1.5;

  std::string fast = "stale";
  Toolbox::WriteFastJson(fast, json);
  ASSERT_FALSE(fast.empty());
  EXPECT_EQ(std::string::npos, fast.substr(0, fast.size() - 1).find('\n'));
  EXPECT_EQ(std::string::npos, fast.find(' '));

  std::string styled = "stale";
  Toolbox::WriteStyledJson(styled, json);
  EXPECT_NE(std::string::npos, styled.find("\n   "));

  for (const std::string& text : {fast, styled})
  {
    Json::Value back;
    ASSERT_TRUE(Toolbox::ReadJson(back, text));
    EXPECT_EQ(json, back);
  }
}

TEST(ToolboxWriteJson, NonAsciiAndNulSurvive)
{
  Json::Value json(Json::objectValue);
  json["name"] = "\xc3\xa9t\xc3\xa9";
  json["nul"] = std::string("a\0b", 3);
  json["bad"] = "\xff\xfe\xc3"; // invalid UTF-8 must not break the writer, whatever it makes of it

  std::string fast;
  Toolbox::WriteFastJson(fast, json);
  std::string styled;
  Toolbox::WriteStyledJson(styled, json);
  Json::Value back;
  ASSERT_TRUE(Toolbox::ReadJson(back, fast));
  EXPECT_EQ(json["name"], back["name"]);
  EXPECT_EQ(json["nul"], back["nul"]);
  EXPECT_TRUE(back["bad"].isString());
}

TEST(ToolboxCopyJsonWithoutComments, DeepCopyWithoutComments)
{
  const std::string text = "// head\n{\"a\": [1, -2, 2.5, \"s\", true, null, {\"x\": {}}], "
                           "/* before b */ \"b\": {\"c\": []}}";
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, text));
  source["big"] = Json::Value(static_cast<Json::UInt64>(18446744073709551615ull));
  source["small"] = Json::Value(static_cast<Json::Int64>(-9223372036854775807ll - 1));

  Json::Value target = "stale";
  Toolbox::CopyJsonWithoutComments(target, source);
  EXPECT_EQ(source, target);

  std::string styled;
  Toolbox::WriteStyledJson(styled, target);
  EXPECT_EQ(std::string::npos, styled.find("head"));
  EXPECT_EQ(std::string::npos, styled.find("before b"));

  // The copy is independent of its source.
  source["a"][0] = 100;
  EXPECT_EQ(1, target["a"][0].asInt());
}

TEST(ToolboxCopyJsonWithoutComments, IntoItselfOrItsOwnMember)
{
  Json::Value json;
  ASSERT_TRUE(Toolbox::ReadJson(json, "{\"a\": {\"b\": [1, 2]}}"));
  const Json::Value expected = json;

  Toolbox::CopyJsonWithoutComments(json, json);
  EXPECT_EQ(expected, json);

  Json::Value& member = json["a"]["copy"];
  const Json::Value snapshot = json;
  Toolbox::CopyJsonWithoutComments(member, json);
  EXPECT_EQ(snapshot, json["a"]["copy"]);
}

// ---------------------------------------------------------------------------------------------
// DICOM JSON

namespace
{
  const char* const FULL_TAGS = R"({
    "0008,0060": { "Name": "Modality", "Type": "String", "Value": "RTDOSE" },
    "0010,0010": { "Name": "PatientName", "Type": "String", "Value": "Doe^J\u00e9r\u00f4me" },
    "0028,0010": { "Name": "Rows", "Type": "String", "Value": "512" },
    "0018,0050": { "Name": "SliceThickness", "Type": "Null", "Value": null },
    "7fe0,0010": { "Name": "PixelData", "Type": "TooLong", "Value": null },
    "0009,1001": { "Name": "Unknown Tag & Data", "Type": "Binary", "Value": null },
    "0099,0001": { "Name": "Exotic", "Type": "SomethingNew", "Value": "dropped" },
    "3004,0050": { "Name": "DVHSequence", "Type": "Sequence", "Value": [
      { "3004,0002": { "Name": "DoseUnits", "Type": "String", "Value": "GY" } },
      { "3004,0052": { "Name": "DVHData", "Type": "Sequence", "Value": [] } }
    ] }
  })";
} // namespace

TEST(ToolboxSimplifyDicomAsJson, ShortAndSimplify)
{
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, FULL_TAGS));

  Json::Value expectedShort;
  ASSERT_TRUE(Toolbox::ReadJson(expectedShort, R"({
    "0008,0060": "RTDOSE", "0010,0010": "Doe^J\u00e9r\u00f4me", "0028,0010": "512",
    "0018,0050": null, "7fe0,0010": null, "0009,1001": null,
    "3004,0050": [ { "3004,0002": "GY" }, { "3004,0052": [] } ] })"));

  Json::Value expectedSimplify;
  ASSERT_TRUE(Toolbox::ReadJson(expectedSimplify, R"({
    "Modality": "RTDOSE", "PatientName": "Doe^J\u00e9r\u00f4me", "Rows": "512",
    "SliceThickness": null, "PixelData": null, "Unknown Tag & Data": null,
    "DVHSequence": [ { "DoseUnits": "GY" }, { "DVHData": [] } ] })"));

  Json::Value target = "stale";
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Short);
  EXPECT_EQ(expectedShort, target);

  target = "stale";
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Simplify);
  EXPECT_EQ(expectedSimplify, target);
}

TEST(ToolboxSimplifyDicomAsJson, EmptyObjectGivesEmptyObject)
{
  Json::Value target = "stale";
  Toolbox::SimplifyDicomAsJson(target, Json::Value(Json::objectValue), DicomToJsonFormat_Short);
  EXPECT_TRUE(target.isObject());
  EXPECT_EQ(0u, target.size());
}

TEST(ToolboxSimplifyDicomAsJson, Errors)
{
  Json::Value full;
  ASSERT_TRUE(Toolbox::ReadJson(full, FULL_TAGS));

  const struct
  {
    const char* source;
    DicomToJsonFormat format;
    ErrorCode expected;
  } cases[] = {
      {"[]", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"null", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"\"text\"", DicomToJsonFormat_Simplify, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": \"flat\"}", DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": \"M\", \"Type\": [], \"Value\": \"x\"}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": {}, \"Type\": \"String\", \"Value\": \"x\"}}",
       DicomToJsonFormat_Simplify, ErrorCode_BadFileFormat},
      {"{\"0008,0060\": {\"Name\": \"M\", \"Type\": \"String\", \"Value\": [\"x\"]}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"3004,0050\": {\"Name\": \"S\", \"Type\": \"Sequence\", \"Value\": \"x\"}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
      {"{\"3004,0050\": {\"Name\": \"S\", \"Type\": \"Sequence\", \"Value\": [1]}}",
       DicomToJsonFormat_Short, ErrorCode_BadFileFormat},
  };
  for (const auto& c : cases)
  {
    Json::Value source;
    ASSERT_TRUE(Toolbox::ReadJson(source, c.source)) << c.source;
    Json::Value target = "untouched";
    EXPECT_EQ(c.expected,
              GetRaisedCode([&]() { Toolbox::SimplifyDicomAsJson(target, source, c.format); }))
        << c.source;
  }

  Json::Value target;
  EXPECT_EQ(
      ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&]() { Toolbox::SimplifyDicomAsJson(target, full, DicomToJsonFormat_Full); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode(
                [&]() {
                  Toolbox::SimplifyDicomAsJson(target, full, static_cast<DicomToJsonFormat>(42));
                }));
}

TEST(ToolboxSimplifyDicomAsJson, MissingMembersAreTolerated)
{
  // A scalar where a text is expected is converted; a missing type drops the entry.
  Json::Value source;
  ASSERT_TRUE(Toolbox::ReadJson(source, R"({
    "0028,0010": { "Name": "Rows", "Type": "String", "Value": 512 },
    "0028,0011": { "Name": "Columns" },
    "3004,0050": { "Name": "Seq", "Type": "Sequence" } })"));

  Json::Value target;
  Toolbox::SimplifyDicomAsJson(target, source, DicomToJsonFormat_Simplify);
  EXPECT_EQ("512", target["Rows"].asString());
  EXPECT_FALSE(target.isMember("Columns"));
  EXPECT_TRUE(target["Seq"].isArray());
  EXPECT_EQ(0u, target["Seq"].size());
}

// ---------------------------------------------------------------------------------------------
// Lines

namespace
{
  std::vector<std::string> ReadAllLines(const std::string& text)
  {
    std::vector<std::string> lines;
    Toolbox::LinesIterator it(text);
    std::string line;
    while (it.GetLine(line))
    {
      lines.push_back(line);
      it.Next();
    }
    EXPECT_TRUE(line.empty());
    return lines;
  }
} // namespace

TEST(ToolboxLinesIterator, Table)
{
  typedef std::vector<std::string> Lines;
  const struct
  {
    std::string text;
    Lines expected;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\rb", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\r\n\rb", {"a", "", "b"}},
      {"a\r\n\nb", {"a", "", "b"}},
      {"\n", {""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\na", {"", "a"}},
      {"a\n", {"a"}},
      {"a\r", {"a"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
      {"\xff\xfe\n\xc3", {"\xff\xfe", "\xc3"}},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(c.expected, ReadAllLines(c.text)) << "[" << c.text << "]";
  }
}

TEST(ToolboxLinesIterator, NextPastTheEndIsHarmless)
{
  const std::string text = "a";
  Toolbox::LinesIterator it(text);
  std::string line;
  it.Next();
  it.Next();
  it.Next();
  EXPECT_FALSE(it.GetLine(line));
}

TEST(ToolboxLinesIterator, ManyLines)
{
  std::string text;
  for (int i = 0; i < 100000; i++)
  {
    text += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
  }
  const std::vector<std::string> lines = ReadAllLines(text);
  ASSERT_EQ(100000u, lines.size());
  EXPECT_EQ("99999", lines.back());
}

TEST(ToolboxLinesIterator, OpaqueHandle)
{
  std::string line = "stale";
  EXPECT_FALSE(VelkoraLinesIterator_GetLine(line, nullptr));
  EXPECT_TRUE(line.empty());
  VelkoraLinesIterator_Next(nullptr);
  VelkoraLinesIterator_Free(nullptr);

  VelkoraLinesIterator* it;
  {
    // The handle must not depend on the caller's string staying alive.
    std::string text = "first\r\nsecond";
    it = VelkoraLinesIterator_Create(text);
    text.assign(1000, 'x');
  }
  ASSERT_NE(nullptr, it);
  ASSERT_TRUE(VelkoraLinesIterator_GetLine(line, it));
  EXPECT_EQ("first", line);
  VelkoraLinesIterator_Next(it);
  ASSERT_TRUE(VelkoraLinesIterator_GetLine(line, it));
  EXPECT_EQ("second", line);
  VelkoraLinesIterator_Next(it);
  EXPECT_FALSE(VelkoraLinesIterator_GetLine(line, it));
  VelkoraLinesIterator_Free(it);
}

// ---------------------------------------------------------------------------------------------
// Timer and framework start

namespace
{
  size_t CountOccurrences(const std::string& text, const std::string& what)
  {
    size_t count = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
    {
      count++;
    }
    return count;
  }
} // namespace

TEST_F(ToolboxLogCapture, ElapsedTimeLoggerLogsOnceOnDestruction)
{
  {
    Toolbox::ElapsedTimeLogger timer("loading slices");
  }
  EXPECT_EQ("", error_.str() + info_.str());
  const std::string log = warning_.str();
  EXPECT_EQ(1u, CountOccurrences(log, "ELAPSED TIMER: loading slices ("));
  EXPECT_EQ(1u, CountOccurrences(log, " us)"));
  EXPECT_EQ('W', log[0]); // WARNING, so that it shows even with INFO off

  const boost::regex line(".*ELAPSED TIMER: loading slices \\([0-9]+ us\\)\n");
  EXPECT_TRUE(boost::regex_match(log, line)) << log;
}

TEST_F(ToolboxLogCapture, ElapsedTimeLoggerStopAndLogIsNotRepeated)
{
  {
    Toolbox::ElapsedTimeLogger timer("phase");
    timer.Restart();
    timer.StopAndLog();
  }
  EXPECT_EQ(1u, CountOccurrences(GetAllLogs(), "ELAPSED TIMER: phase ("));
}

namespace
{
  // The microseconds of the one "ELAPSED TIMER" entry of `log`, or -1 without exactly one.
  long long GetLoggedMicroseconds(const std::string& log, const std::string& message)
  {
    const boost::regex entry("ELAPSED TIMER: " + message + " \\(([0-9]+) us\\)\n");
    boost::smatch match;
    if (CountOccurrences(log, "ELAPSED TIMER: " + message + " (") != 1 ||
        !boost::regex_search(log, match, entry))
    {
      return -1;
    }
    return std::stoll(match[1]);
  }
} // namespace

TEST_F(ToolboxLogCapture, ElapsedTimeLoggerCountsFromTheLastRestart)
{
  const std::chrono::milliseconds pause(300);
  {
    Toolbox::ElapsedTimeLogger whole("whole");
    Toolbox::ElapsedTimeLogger restarted("restarted");
    std::this_thread::sleep_for(pause);
    restarted.Restart();
    restarted.StopAndLog();
  }

  const std::string log = GetAllLogs();
  const long long whole = GetLoggedMicroseconds(log, "whole");
  const long long restarted = GetLoggedMicroseconds(log, "restarted");
  EXPECT_GE(whole, 300000) << log;
  EXPECT_GE(restarted, 0) << log;
  EXPECT_LT(restarted, 300000) << log;
}

TEST_F(ToolboxLogCapture, InitializeOpenSslOnlySaysItIsDisabled)
{
  Toolbox::InitializeOpenSsl();
  EXPECT_TRUE(NothingWritten()); // INFO is off

  Logging::EnableInfoLevel(true);
  Toolbox::InitializeOpenSsl();
  // The count of one below covers this call as well: finalizing must not report a second time.
  Toolbox::FinalizeOpenSsl();
  EXPECT_EQ(1u, CountOccurrences(GetAllLogs(), "OpenSSL is disabled\n"));
  EXPECT_EQ('I', GetAllLogs()[0]);
}

TEST_F(ToolboxLogCapture, InitializeFrameworkStartsTheLogBeforeTheToolboxReports)
{
  // A start while the framework is running is ignored, so it has to be stopped first for
  // InitializeFramework to do any work.
  FinalizeFramework();
  Logging::EnableInfoLevel(true);

  // Capturing begins before the start because the message is written during it.
  testing::internal::CaptureStderr();
  InitializeFramework("", false);
  const std::string output = testing::internal::GetCapturedStderr();

  // Started the other way round, the toolbox's message would meet a finalized log.
  EXPECT_EQ(std::string::npos, output.find("Trying to log a message after the finalization"));
  // For an empty string output[0] is the null character, so missing output fails this check
  // instead of reading out of bounds.
  EXPECT_EQ('I', output[0]) << output;
  EXPECT_EQ(1u, CountOccurrences(output, "] OpenSSL is disabled\n")) << output;
}

TEST(ToolboxFramework, InitializeThenFinalize)
{
  InitializeFramework("", false);
  InitializeFramework("en_US.UTF-8", true); // twice is harmless, arguments ignored

  std::stringstream log;
  // One stream takes all three levels, so a message can be found whichever level it went to.
  Logging::SetErrorWarnInfoLoggingStreams(log, log, log);
  LOG(WARNING) << "framework is up";
  EXPECT_NE(std::string::npos, log.str().find("framework is up"));

  FinalizeFramework();

  // After the end, stand-alone messages are refused instead of reaching the old streams.
  LOG(WARNING) << "too late";
  EXPECT_EQ(std::string::npos, log.str().find("too late"));

  // Starts the framework again so that later tests in the same process find it running.
  InitializeFramework("", false);
  // The log must let go of the local stream before that is destroyed at the end of the test.
  Logging::SetErrorWarnInfoLoggingStreams(std::cerr, std::cerr, std::cerr);
}
