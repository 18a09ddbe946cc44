// Stateless helpers the whole framework leans on: bytes as text, URIs, wildcards and variables.
#include "Toolbox/Toolbox.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/ToolboxInternals.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Velkora
{
  namespace
  {
    using ToolboxInternals::IsAsciiAlnum;
    using ToolboxInternals::IsAsciiDigit;
    using ToolboxInternals::IsAsciiSpace;

    // [+-] (digits [. digits?] | . digits) ([eE] [+-] digits)?, the whole range and nothing else.
    bool IsDecimalNumber(const char* begin, const char* end)
    {
      const char* c = begin;
      if (c != end && (*c == '+' || *c == '-'))
      {
        c++;
      }

      size_t digits = 0;
      for (; c != end && IsAsciiDigit(*c); c++)
      {
        digits++;
      }
      if (c != end && *c == '.')
      {
        for (c++; c != end && IsAsciiDigit(*c); c++)
        {
          digits++;
        }
      }
      if (digits == 0)
      {
        return false;
      }

      if (c != end && (*c == 'e' || *c == 'E'))
      {
        c++;
        if (c != end && (*c == '+' || *c == '-'))
        {
          c++;
        }
        const char* exponent = c;
        for (; c != end && IsAsciiDigit(*c); c++)
        {
        }
        if (c == exponent)
        {
          return false;
        }
      }
      return c == end;
    }

    inline char ToAsciiUpper(char c)
    {
      return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }

    inline char ToAsciiLower(char c)
    {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }

    inline bool IsKeptByUriEncode(char c)
    {
      return IsAsciiAlnum(c) || c == '-' || c == '.' || c == '/' || c == '_' || c == '~';
    }

    // Finds the next byte of a set at or after a position. While the queries move forward, a
    // cached answer is reused, which keeps a scan over a text full of failed candidates linear.
    class ForwardFinder
    {
    private:
      const std::string& text_;
      const char* set_;
      size_t from_;
      size_t found_;
      bool valid_;

    public:
      ForwardFinder(const std::string& text, const char* set)
          : text_(text), set_(set), from_(0), found_(0), valid_(false)
      {
      }

      size_t Find(size_t start)
      {
        // No byte of the set lies in [from_, found_), so found_ answers any start in between.
        if (!valid_ || start < from_ || start > found_)
        {
          from_ = start;
          found_ = text_.find_first_of(set_, start);
          valid_ = true;
        }
        return found_;
      }
    };

    // One "${...}" reference recognised in a text.
    struct VariableReference
    {
      size_t end; // one past the closing brace
      std::string name;
      bool hasDefault;
      std::string defaultValue;
    };

    // Recognises, at `start` (which holds "${"), the same references as the regular expression
    //   \$\{([^:]*?)\}|\$\{([^:]*?):-([^'"]*?)\}|\$\{([^:]*?):-"([^"]*?)"\}|\$\{([^:]*?):-'([^']*?)'\}
    // with its leftmost-alternative semantics, but in time linear in the whole scan: a backtracking
    // regex engine goes quadratic (and gives up) on a long text full of unterminated "${".
    class VariableScanner
    {
    private:
      const std::string& text_;
      ForwardFinder colonOrBrace_;
      ForwardFinder braceOrQuote_;
      ForwardFinder doubleQuote_;
      ForwardFinder singleQuote_;

      bool IsAt(size_t index, char c) const { return index < text_.size() && text_[index] == c; }

      bool ReadQuotedDefault(VariableReference& reference, size_t quote, ForwardFinder& finder)
      {
        const size_t closing = finder.Find(quote + 1);
        if (closing != std::string::npos && IsAt(closing + 1, '}'))
        {
          reference.defaultValue.assign(text_, quote + 1, closing - quote - 1);
          reference.end = closing + 2;
          return true;
        }
        return false;
      }

    public:
      explicit VariableScanner(const std::string& text)
          : text_(text), colonOrBrace_(text, ":}"), braceOrQuote_(text, "}'\""),
            doubleQuote_(text, "\""), singleQuote_(text, "'")
      {
      }

      bool Match(VariableReference& reference, size_t start)
      {
        const size_t nameStart = start + 2;
        const size_t stop = colonOrBrace_.Find(nameStart);
        if (stop == std::string::npos)
        {
          return false;
        }

        reference.name.assign(text_, nameStart, stop - nameStart);
        reference.defaultValue.clear();

        if (text_[stop] == '}')
        {
          reference.hasDefault = false;
          reference.end = stop + 1;
          return true;
        }

        // The name ends at the first colon, which must open ":-".
        if (!IsAt(stop + 1, '-'))
        {
          return false;
        }

        reference.hasDefault = true;
        const size_t defaultStart = stop + 2;
        const size_t bare = braceOrQuote_.Find(defaultStart);
        if (bare != std::string::npos && text_[bare] == '}')
        {
          reference.defaultValue.assign(text_, defaultStart, bare - defaultStart);
          reference.end = bare + 1;
          return true;
        }
        else if (IsAt(defaultStart, '"'))
        {
          return ReadQuotedDefault(reference, defaultStart, doubleQuote_);
        }
        else if (IsAt(defaultStart, '\''))
        {
          return ReadQuotedDefault(reference, defaultStart, singleQuote_);
        }
        else
        {
          return false;
        }
      }
    };

    template <typename Collection>
    void JoinStringsInternal(std::string& result, const Collection& source, const char* separator)
    {
      result.clear();
      if (source.empty())
      {
        return;
      }

      const size_t separatorSize = (separator == nullptr ? 0 : std::strlen(separator));
      size_t size = separatorSize * (source.size() - 1);
      for (const std::string& item : source)
      {
        size += item.size();
      }
      result.reserve(size);

      bool first = true;
      for (const std::string& item : source)
      {
        if (!first)
        {
          result.append(separator, separatorSize);
        }
        first = false;
        result += item;
      }
    }
  } // namespace

  namespace Toolbox
  {
    void ToUpperCase(std::string& s)
    {
      for (char& c : s)
      {
        c = ToAsciiUpper(c);
      }
    }

    void ToLowerCase(std::string& s)
    {
      for (char& c : s)
      {
        c = ToAsciiLower(c);
      }
    }

    void ToUpperCase(std::string& result, const std::string& source)
    {
      result = source;
      ToUpperCase(result);
    }

    void ToLowerCase(std::string& result, const std::string& source)
    {
      result = source;
      ToLowerCase(result);
    }

    std::string StripSpaces(const std::string& source)
    {
      size_t first = 0;
      while (first < source.size() && IsAsciiSpace(source[first]))
      {
        first++;
      }

      size_t last = source.size();
      while (last > first && IsAsciiSpace(source[last - 1]))
      {
        last--;
      }

      return source.substr(first, last - first);
    }

    bool StartsWith(const std::string& str, const std::string& prefix)
    {
      return str.size() >= prefix.size() && str.compare(0, prefix.size(), prefix) == 0;
    }

    bool IsInteger(const std::string& str)
    {
      const std::string s = StripSpaces(str);
      if (s.empty() || s == "-")
      {
        return false;
      }

      const size_t start = (s[0] == '-' ? 1 : 0);
      return std::all_of(s.begin() + start, s.end(), IsAsciiDigit);
    }

    bool ParseInteger64(int64_t& target, const char* begin, const char* end)
    {
      const bool negative = (begin != end && *begin == '-');
      if (begin != end && (*begin == '-' || *begin == '+'))
      {
        begin++;
      }
      if (begin == end)
      {
        return false;
      }

      // The magnitude of the most negative value is one more than the largest positive one.
      const uint64_t limit =
          static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1u : 0u);
      uint64_t magnitude = 0;
      for (const char* c = begin; c != end; c++)
      {
        if (!IsAsciiDigit(*c))
        {
          return false;
        }
        const uint64_t digit = static_cast<uint64_t>(*c - '0');
        if (magnitude > (limit - digit) / 10)
        {
          return false;
        }
        magnitude = magnitude * 10 + digit;
      }

      target = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
      return true;
    }

    bool ParseInteger64(int64_t& target, const std::string& text)
    {
      return ParseInteger64(target, text.data(), text.data() + text.size());
    }

    int HexadecimalDigitValue(char c)
    {
      if (IsAsciiDigit(c))
      {
        return c - '0';
      }
      else if (c >= 'a' && c <= 'f')
      {
        return c - 'a' + 10;
      }
      else if (c >= 'A' && c <= 'F')
      {
        return c - 'A' + 10;
      }
      else
      {
        return -1;
      }
    }

    bool ParseDouble(double& target, const char* begin, const char* end)
    {
      if (!IsDecimalNumber(begin, end))
      {
        return false;
      }

      double value = 0;
#if defined(__EMSCRIPTEN__)
      // The browser's C library reads numbers the same in every locale (its decimal point is
      // always "."); it needs a terminated copy.
      const std::string piece(begin, end);
      char* stop = nullptr;
      errno = 0;
      value = std::strtod(piece.c_str(), &stop);
      if (stop != piece.c_str() + piece.size() || errno == ERANGE)
      {
        return false;
      }
#else
      // from_chars ignores the locale, but takes no leading plus sign.
      if (*begin == '+')
      {
        begin++;
      }
      const std::from_chars_result result = std::from_chars(begin, end, value);
      if (result.ec != std::errc() || result.ptr != end)
      {
        return false;
      }
#endif
      if (!std::isfinite(value))
      {
        return false;
      }
      target = value;
      return true;
    }

    bool ParseDouble(double& target, const std::string& text)
    {
      return ParseDouble(target, text.data(), text.data() + text.size());
    }

    void TokenizeString(std::vector<std::string>& result, const std::string& source, char separator)
    {
      result.clear();
      result.reserve(std::count(source.begin(), source.end(), separator) + 1);

      const char* data = source.data();
      const size_t size = source.size();
      size_t start = 0;
      for (;;)
      {
        const void* found =
            (start < size ? std::memchr(data + start, separator, size - start) : nullptr);
        if (found == nullptr)
        {
          result.emplace_back(data + start, size - start);
          return;
        }

        const size_t end = static_cast<const char*>(found) - data;
        result.emplace_back(data + start, end - start);
        start = end + 1;
      }
    }

    void SplitString(std::vector<std::string>& result, const std::string& source, char separator)
    {
      TokenizeString(result, source, separator);
      if (result.back().empty())
      {
        result.pop_back();
      }
    }

    void SplitString(std::set<std::string>& result, const std::string& source, char separator)
    {
      result.clear();

      std::vector<std::string> tokens;
      SplitString(tokens, source, separator);
      for (std::string& token : tokens)
      {
        result.insert(std::move(token));
      }
    }

    void JoinStrings(std::string& result, const std::set<std::string>& source,
                     const char* separator)
    {
      JoinStringsInternal(result, source, separator);
    }

    void JoinStrings(std::string& result, const std::vector<std::string>& source,
                     const char* separator)
    {
      JoinStringsInternal(result, source, separator);
    }

    void RemoveSurroundingQuotes(std::string& value)
    {
      if (!value.empty() && value.front() == '"' && value.back() == '"')
      {
        if (value.size() <= 2)
        {
          value.clear();
        }
        else
        {
          value = value.substr(1, value.size() - 2);
        }
      }
    }

    Endianness DetectEndianness()
    {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) &&                                    \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      return Endianness_Big;
#else
      // x86-64 and WebAssembly alike.
      return Endianness_Little;
#endif
    }

    std::string WildcardToRegularExpression(const std::string& source)
    {
      // One pass gives what the successive replacements would (backslashes doubled, then the
      // special characters escaped, then "?" and "*" translated), since no step sees what an
      // earlier one inserted.
      std::string result;
      result.reserve(source.size() * 2);

      for (char c : source)
      {
        switch (c)
        {
        case '\\':
          result += "\\\\";
          break;

        case '^':
        case '.':
        case '$':
        case '|':
        case '(':
        case ')':
        case '[':
        case ']':
        case '+':
        case '/':
        case '{':
        case '}':
          result += '\\';
          result += c;
          break;

        case '?':
          result += '.';
          break;

        case '*':
          result += ".*";
          break;

        default:
          result += c;
          break;
        }
      }

      return result;
    }

    std::string SubstituteVariables(const std::string& source,
                                    const std::map<std::string, std::string>& dictionary)
    {
      std::string result;
      result.reserve(source.size());

      VariableScanner scanner(source);
      VariableReference reference;

      size_t copied = 0;
      size_t candidate = source.find("${");
      while (candidate != std::string::npos)
      {
        if (!scanner.Match(reference, candidate))
        {
          candidate = source.find("${", candidate + 1);
          continue;
        }

        if (reference.name.empty())
        {
          throw VelkoraException(ErrorCode_InternalError);
        }

        result.append(source, copied, candidate - copied);

        std::map<std::string, std::string>::const_iterator found = dictionary.find(reference.name);
        if (found != dictionary.end())
        {
          result += found->second;
        }
        else if (reference.hasDefault)
        {
          result += reference.defaultValue;
        }

        copied = reference.end;
        candidate = source.find("${", copied);
      }

      result.append(source, copied, std::string::npos);
      return result;
    }

    void SplitUriComponents(std::vector<std::string>& components, const std::string& uri)
    {
      components.clear();

      if (uri.empty() || uri[0] != '/')
      {
        throw VelkoraException(ErrorCode_UriSyntax);
      }

      components.reserve(std::count(uri.begin(), uri.end(), '/'));

      size_t start = 1;
      for (;;)
      {
        const size_t slash = uri.find('/', start);
        if (slash == std::string::npos)
        {
          // One trailing slash is tolerated: it leaves nothing after it.
          if (start < uri.size())
          {
            components.emplace_back(uri, start, std::string::npos);
          }
          return;
        }

        if (slash == start)
        {
          throw VelkoraException(ErrorCode_UriSyntax);
        }

        components.emplace_back(uri, start, slash - start);
        start = slash + 1;
      }
    }

    void TruncateUri(std::vector<std::string>& target, const std::vector<std::string>& source,
                     size_t level)
    {
      if (&target == &source)
      {
        target.erase(target.begin(), target.begin() + std::min(level, target.size()));
        return;
      }

      target.clear();
      if (level < source.size())
      {
        target.assign(source.begin() + level, source.end());
      }
    }

    bool IsChildUri(const std::vector<std::string>& baseUri,
                    const std::vector<std::string>& testedUri)
    {
      return testedUri.size() >= baseUri.size() &&
             std::equal(baseUri.begin(), baseUri.end(), testedUri.begin());
    }

    std::string FlattenUri(const std::vector<std::string>& components, size_t level)
    {
      if (level >= components.size())
      {
        return "/";
      }

      size_t size = 0;
      for (size_t i = level; i < components.size(); i++)
      {
        size += 1 + components[i].size();
      }

      std::string result;
      result.reserve(size);
      for (size_t i = level; i < components.size(); i++)
      {
        result += '/';
        result += components[i];
      }

      return result;
    }

    std::string JoinUri(const std::string& base, const std::string& uri)
    {
      if (base.empty() || uri.empty())
      {
        return base + uri;
      }

      const bool baseSlash = (base.back() == '/');
      const bool uriSlash = (uri.front() == '/');

      if (baseSlash && uriSlash)
      {
        return base + uri.substr(1);
      }
      else if (!baseSlash && !uriSlash)
      {
        return base + "/" + uri;
      }
      else
      {
        return base + uri;
      }
    }

    void UriEncode(std::string& target, const std::string& source)
    {
      static const char HEX[] = "0123456789ABCDEF";

      if (&target == &source)
      {
        std::string encoded;
        UriEncode(encoded, source);
        target.swap(encoded);
        return;
      }

      size_t size = 0;
      for (char c : source)
      {
        size += (IsKeptByUriEncode(c) ? 1 : 3);
      }

      target.clear();
      target.resize(size);

      // Written through a pointer: appending byte by byte re-checks the capacity every time.
      char* out = (size == 0 ? nullptr : &target[0]);
      for (char c : source)
      {
        if (IsKeptByUriEncode(c))
        {
          *out++ = c;
        }
        else
        {
          const uint8_t byte = static_cast<uint8_t>(c);
          *out++ = '%';
          *out++ = HEX[byte >> 4];
          *out++ = HEX[byte & 0x0f];
        }
      }
    }

    void UrlDecode(std::string& s)
    {
      const size_t size = s.size();
      size_t write = 0;
      size_t read = 0;

      while (read < size)
      {
        const char c = s[read];
        const int high = (c == '%' && read + 2 < size ? HexadecimalDigitValue(s[read + 1]) : -1);
        const int low = (high >= 0 ? HexadecimalDigitValue(s[read + 2]) : -1);
        if (low >= 0)
        {
          s[write] = static_cast<char>(static_cast<uint8_t>((high << 4) | low));
          read += 3;
        }
        else
        {
          s[write] = (c == '+' ? ' ' : c);
          read++;
        }
        write++;
      }

      s.resize(write);
    }

    void InitializeOpenSsl()
    {
      LOG(INFO) << "OpenSSL is disabled";
    }

    void FinalizeOpenSsl() {}
  } // namespace Toolbox
} // namespace Velkora
