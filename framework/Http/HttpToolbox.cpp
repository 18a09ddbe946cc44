// Pieces of HTTP request handling that need no server: GET arguments, query strings and cookies.
#include "Http/HttpToolbox.h"

#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstring>

namespace Velkora
{
  void RemoveSurroundingQuotes(std::string& value)
  {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    {
      // Inside a quoted string, a backslash makes the next character a plain one.
      std::string unquoted;
      for (size_t i = 1; i + 1 < value.size(); i++)
      {
        if (value[i] == '\\' && i + 2 < value.size())
        {
          i++;
        }
        unquoted += value[i];
      }
      value.swap(unquoted);
    }
  }

  namespace HttpToolbox
  {
    void SplitGETNameValue(GetArguments& result, const char* start, const char* end)
    {
      const char* equal = std::find(start, end, '=');
      if (equal == end)
      {
        result.emplace_back(std::string(start, end), std::string());
      }
      else
      {
        result.emplace_back(std::string(start, equal), std::string(equal + 1, end));
      }
    }

    void ParseGetArguments(GetArguments& result, const char* query)
    {
      const char* start = query;
      for (;;)
      {
        const char* ampersand = strchr(start, '&');
        if (ampersand == nullptr)
        {
          SplitGETNameValue(result, start, start + strlen(start));
          return;
        }
        SplitGETNameValue(result, start, ampersand);
        start = ampersand + 1;
      }
    }

    void ParseGetQuery(std::vector<std::string>& uriComponents, GetArguments& getArguments,
                       const char* uri)
    {
      getArguments.clear();
      const char* question = strchr(uri, '?');
      if (question == nullptr)
      {
        Toolbox::SplitUriComponents(uriComponents, uri);
      }
      else
      {
        Toolbox::SplitUriComponents(uriComponents, std::string(uri, question));
        ParseGetArguments(getArguments, question + 1);
      }
    }

    std::string GetArgument(const GetArguments& getArguments, const std::string& name,
                            const std::string& defaultValue)
    {
      for (const auto& argument : getArguments)
      {
        if (argument.first == name)
        {
          return argument.second;
        }
      }
      return defaultValue;
    }

    std::string GetArgument(const Arguments& arguments, const std::string& name,
                            const std::string& defaultValue)
    {
      const Arguments::const_iterator found = arguments.find(name);
      return found == arguments.end() ? defaultValue : found->second;
    }

    void CompileGetArguments(Arguments& compiled, const GetArguments& source)
    {
      compiled.clear();
      for (const auto& argument : source)
      {
        compiled[argument.first] = argument.second;
      }
    }

    namespace
    {
      // The position of the quote that closes a quoted string whose content starts at `from`
      // (a backslash escapes the next character), or npos.
      size_t FindClosingQuote(const std::string& value, size_t from)
      {
        for (size_t i = from; i < value.size(); i++)
        {
          if (value[i] == '\\')
          {
            i++;
          }
          else if (value[i] == '"')
          {
            return i;
          }
        }
        return std::string::npos;
      }
    } // namespace

    void SplitHeaderValue(std::vector<std::string>& target, const std::string& value,
                          char separator)
    {
      target.assign(1, std::string());
      // A quote that nothing closes starts no quoted string: it and every quote after it are
      // plain characters, so that a stray quote cannot swallow the rest of the header.
      bool closable = true;
      for (size_t i = 0; i < value.size(); i++)
      {
        if (value[i] == '"' && closable)
        {
          const size_t end = FindClosingQuote(value, i + 1);
          if (end != std::string::npos)
          {
            target.back().append(value, i, end + 1 - i);
            i = end;
            continue;
          }
          closable = false;
        }
        if (value[i] == separator)
        {
          target.emplace_back();
        }
        else
        {
          target.back() += value[i];
        }
      }
    }

    void ParseCookies(Arguments& result, const Arguments& httpHeaders)
    {
      result.clear();
      const Arguments::const_iterator header = httpHeaders.find("cookie");
      if (header == httpHeaders.end())
      {
        return;
      }

      std::vector<std::string> pieces;
      Toolbox::TokenizeString(pieces, header->second, ';');
      for (const std::string& piece : pieces)
      {
        const size_t equal = piece.find('=');
        if (equal != std::string::npos)
        {
          result[Toolbox::StripSpaces(piece.substr(0, equal))] =
              Toolbox::StripSpaces(piece.substr(equal + 1));
        }
      }
    }
  } // namespace HttpToolbox
} // namespace Velkora
