// One route pattern such as "/items/{id}/parts" or "/static/*", matched against request URIs.
#pragma once

#include "Http/HttpToolbox.h"

#include <string>
#include <vector>

namespace Velkora
{
  class RestApiPath
  {
  private:
    std::vector<std::string> levelNames_;    // empty at a wildcard level
    std::vector<std::string> wildcardNames_; // empty at a literal level
    bool universalTrailing_;

  public:
    // Components of the form "{name}" are arguments, a last component "*" takes any remaining
    // components. ErrorCode_UriSyntax for a pattern that is not "/" followed by non-empty
    // components, or with an argument without name ("{}").
    explicit RestApiPath(const std::string& pattern);

    // Levels of the pattern, the trailing "*" excluded.
    size_t GetLevelCount() const { return levelNames_.size(); }

    // ErrorCode_ParameterOutOfRange for a level (0-based) beyond the pattern.
    bool IsWildcardLevel(size_t level) const;

    // ErrorCode_BadParameterType if the level is literal.
    const std::string& GetWildcardName(size_t level) const;

    // ErrorCode_BadParameterType if the level is an argument.
    const std::string& GetLevelName(size_t level) const;

    bool IsUniversalTrailing() const { return universalTrailing_; }

    // Whether `uri` fits the pattern (literal levels compared case-sensitively). On success,
    // `arguments` maps each argument name to its component and `trailing` holds what the "*"
    // took (possibly nothing): "/a/*" matches "/a", "/a/b" and "/a/b/c".
    bool Match(HttpToolbox::Arguments& arguments, std::vector<std::string>& trailing,
               const std::vector<std::string>& uri) const;

    // ErrorCode_UriSyntax for a malformed `uri`.
    bool Match(HttpToolbox::Arguments& arguments, std::vector<std::string>& trailing,
               const std::string& uri) const;

    bool Match(const std::vector<std::string>& uri) const;
  };
} // namespace Velkora
