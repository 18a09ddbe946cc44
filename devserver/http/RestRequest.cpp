// One request as the routes see it, whether it came over HTTP or from a plug-in's internal REST
// call.
#include "http/RestRequest.h"

#include "common/HttpError.h"

#include <algorithm>
#include <cctype>

namespace KraleDevServer
{
  namespace
  {
    // Parses a raw request target into decoded path segments and arguments, and holds the headers
    // and body that are set afterwards. The constructor splits on the raw separators first and
    // decodes the pieces with DecodeComponent second, so an escaped separator stays data. Headers
    // pass through ToLower on both storing and lookup, which makes their names case-insensitive.
    // The body is either in memory or in a file that GetBody loads on demand.
    int HexValue(char c)
    {
      if (c >= '0' && c <= '9')
        return c - '0';
      if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
      if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
      return -1;
    }

    std::string ToLower(const std::string& text)
    {
      std::string result(text);
      // The lambda takes an unsigned char because std::tolower is undefined for negative values,
      // which a plain char above 127 may have.
      std::transform(result.begin(), result.end(), result.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      return result;
    }

    // Keeps empty pieces, so the callers have to skip them: "a//b" gives "a", "" and "b", and an
    // empty text gives one empty piece.
    std::vector<std::string> Split(const std::string& text, char separator)
    {
      std::vector<std::string> pieces;
      size_t start = 0;
      for (;;)
      {
        const size_t end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
          return pieces;
        start = end + 1;
      }
    }
  } // namespace

  bool RestRequest::DecodeComponent(std::string& target, const std::string& source,
                                    bool plusIsSpace)
  {
    target.clear();
    target.reserve(source.size());
    for (size_t i = 0; i < source.size(); i++)
    {
      const char c = source[i];
      if (c == '%')
      {
        // Both digits must lie inside the text: "%4" is refused, "%41" is the shortest valid form.
        if (i + 2 >= source.size())
          return false;
        const int high = HexValue(source[i + 1]);
        const int low = HexValue(source[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
          return false;
        // "%2F" gives 2 * 16 + 15 = 47, the character "/".
        target.push_back(static_cast<char>(high * 16 + low));
        i += 2;
      }
      else if (c == '+' && plusIsSpace)
      {
        target.push_back(' ');
      }
      else
      {
        target.push_back(c);
      }
    }
    return true;
  }

  RestRequest::RestRequest(const std::string& method, const std::string& target)
      : method_(method), target_(target)
  {
    if (target.empty() || target[0] != '/')
      throw HttpError::BadRequest("The request target must start with \"/\"");

    const size_t question = target.find('?');
    // Without a "?" the position is npos, and substr then takes the whole target.
    const std::string rawPath = target.substr(0, question);
    const std::string rawQuery =
        (question == std::string::npos) ? std::string() : target.substr(question + 1);

    // Empty segments (a doubled or trailing "/") carry no meaning in this API.
    for (const std::string& raw : Split(rawPath.substr(1), '/'))
    {
      if (raw.empty())
        continue;
      std::string segment;
      if (!DecodeComponent(segment, raw, false))
        throw HttpError::BadRequest("Malformed percent-encoding in the request path");
      segments_.push_back(segment);
    }

    // Rebuilt from the kept segments, so "/instances//x/" becomes "/instances/x" and a bare "/"
    // stays "/". A decoded "/" inside a segment looks like a separator here; only the segments
    // tell them apart.
    path_ = "/";
    for (size_t i = 0; i < segments_.size(); i++)
      path_ += (i == 0 ? "" : "/") + segments_[i];

    if (!rawQuery.empty())
    {
      for (const std::string& piece : Split(rawQuery, '&'))
      {
        if (piece.empty())
          continue;
        // Only the first "=" separates: "a=1&b&c=x=y" gives a with "1", b with an empty value and
        // c with "x=y".
        const size_t equal = piece.find('=');
        std::string name, value;
        if (!DecodeComponent(name, piece.substr(0, equal), true) ||
            !DecodeComponent(value, equal == std::string::npos ? "" : piece.substr(equal + 1),
                             true))
          throw HttpError::BadRequest("Malformed percent-encoding in the request arguments");
        arguments_.push_back(std::make_pair(name, value));
      }
    }
  }

  bool RestRequest::HasArgument(const std::string& name) const
  {
    for (const auto& argument : arguments_)
    {
      if (argument.first == name)
        return true;
    }
    return false;
  }

  std::vector<std::string> RestRequest::GetArgumentValues(const std::string& name) const
  {
    std::vector<std::string> values;
    for (const auto& argument : arguments_)
    {
      if (argument.first == name)
        values.push_back(argument.second);
    }
    return values;
  }

  void RestRequest::SetHeader(const std::string& name, const std::string& value)
  {
    headers_[ToLower(name)] = value;
  }

  std::string RestRequest::GetHeader(const std::string& name) const
  {
    const auto found = headers_.find(ToLower(name));
    return found == headers_.end() ? std::string() : found->second;
  }

  const std::string& RestRequest::GetBody() const
  {
    // The text read from the file is cached in the mutable body_, so later calls normally skip the
    // file. The first call has to come before a route moves the file away, or Read throws.
    if (bodyFile_ && body_.empty())
      body_ = bodyFile_->Read();
    return body_;
  }
} // namespace KraleDevServer
