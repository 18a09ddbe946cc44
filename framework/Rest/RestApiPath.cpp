// One route pattern such as "/items/{id}/parts" or "/static/*", matched against request URIs.
#include "Rest/RestApiPath.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

namespace Velkora
{
  RestApiPath::RestApiPath(const std::string& pattern) : universalTrailing_(false)
  {
    std::vector<std::string> components;
    Toolbox::SplitUriComponents(components, pattern);
    if (!components.empty() && components.back() == "*")
    {
      universalTrailing_ = true;
      components.pop_back();
    }

    levelNames_.reserve(components.size());
    wildcardNames_.reserve(components.size());
    for (const std::string& component : components)
    {
      const bool wildcard =
          component.size() >= 2 && component.front() == '{' && component.back() == '}';
      if (wildcard && component.size() == 2)
      {
        throw VelkoraException(ErrorCode_UriSyntax); // "{}" would name nothing
      }
      levelNames_.push_back(wildcard ? std::string() : component);
      wildcardNames_.push_back(wildcard ? component.substr(1, component.size() - 2)
                                        : std::string());
    }
  }

  bool RestApiPath::IsWildcardLevel(size_t level) const
  {
    if (level >= levelNames_.size())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return !wildcardNames_[level].empty();
  }

  const std::string& RestApiPath::GetWildcardName(size_t level) const
  {
    if (!IsWildcardLevel(level))
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
    return wildcardNames_[level];
  }

  const std::string& RestApiPath::GetLevelName(size_t level) const
  {
    if (IsWildcardLevel(level))
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }
    return levelNames_[level];
  }

  bool RestApiPath::Match(HttpToolbox::Arguments& arguments, std::vector<std::string>& trailing,
                          const std::vector<std::string>& uri) const
  {
    const size_t levels = levelNames_.size();
    if (uri.size() < levels || (!universalTrailing_ && uri.size() > levels))
    {
      return false;
    }

    arguments.clear();
    trailing.clear();
    for (size_t i = 0; i < levels; i++)
    {
      if (wildcardNames_[i].empty())
      {
        if (levelNames_[i] != uri[i])
        {
          return false;
        }
      }
      else
      {
        arguments[wildcardNames_[i]] = uri[i];
      }
    }

    if (universalTrailing_)
    {
      trailing.assign(uri.begin() + static_cast<std::ptrdiff_t>(levels), uri.end());
    }
    return true;
  }

  bool RestApiPath::Match(HttpToolbox::Arguments& arguments, std::vector<std::string>& trailing,
                          const std::string& uri) const
  {
    std::vector<std::string> components;
    Toolbox::SplitUriComponents(components, uri);
    return Match(arguments, trailing, components);
  }

  bool RestApiPath::Match(const std::vector<std::string>& uri) const
  {
    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
    return Match(arguments, trailing, uri);
  }
} // namespace Velkora
