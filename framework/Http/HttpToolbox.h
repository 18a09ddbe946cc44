// Pieces of HTTP request handling that need no server: GET arguments, query strings and cookies.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velkora
{
  // "\"abc\"" becomes "abc", and a backslash inside the quotes makes the next character a plain
  // one ("\"a\\\"b\"" becomes "a\"b"); a lone "\"" and anything that is not quoted are left
  // alone (unlike Toolbox::RemoveSurroundingQuotes, which empties a lone quote).
  void RemoveSurroundingQuotes(std::string& value);

  namespace HttpToolbox
  {
    // The pieces of a header value between `separator`s (";" between parameters, "," between
    // the elements of a list), except those inside a quoted string: `boundary="a;b"` is one
    // piece. A quote that nothing closes is a plain character. Always one piece at least;
    // nothing is stripped or unquoted.
    void SplitHeaderValue(std::vector<std::string>& target, const std::string& value,
                          char separator);

    // Header names (lower case) or URI argument names, to their values.
    typedef std::map<std::string, std::string> Arguments;

    // The (name, value) pairs of a query string in their order, duplicates kept.
    typedef std::vector<std::pair<std::string, std::string>> GetArguments;

    // Appends the pair of [start, end): the text before the first "=" and the text after it,
    // or the whole range and an empty value if there is no "=".
    void SplitGETNameValue(GetArguments& result, const char* start, const char* end);

    // Appends one pair per "&"-separated piece of `query`, empty pieces included ("" gives one
    // empty pair, "a&" gives ("a", "") and ("", "")). Nothing is percent-decoded.
    void ParseGetArguments(GetArguments& result, const char* query);

    // `uri` is "<path>" or "<path>?<query>": the path's components (Toolbox::SplitUriComponents,
    // so ErrorCode_UriSyntax for a malformed path) and the query's pairs. Both outputs are cleared
    // first.
    void ParseGetQuery(std::vector<std::string>& uriComponents, GetArguments& getArguments,
                       const char* uri);

    // The value of the first pair named `name`, else `defaultValue`.
    std::string GetArgument(const GetArguments& getArguments, const std::string& name,
                            const std::string& defaultValue);

    std::string GetArgument(const Arguments& arguments, const std::string& name,
                            const std::string& defaultValue);

    // The pairs as a map; of two pairs with the same name, the later one wins.
    void CompileGetArguments(Arguments& compiled, const GetArguments& source);

    // The "cookie" header's "name=value" pieces, separated by ";" and stripped of white space;
    // pieces without "=" are skipped and a later name wins.
    void ParseCookies(Arguments& result, const Arguments& httpHeaders);
  } // namespace HttpToolbox
} // namespace Velkora
