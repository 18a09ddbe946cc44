// libFuzzer target: a route pattern and a request URI (separated by the first line feed). Parsing
// and matching must fail only with ErrorCode_UriSyntax; a URI built from the pattern must match
// it with the arguments it was built from, and the route tree must find it.
#include "Core/VelkoraException.h"
#include "Rest/RestApiHierarchy.h"
#include "Rest/RestApiPath.h"
#include "Toolbox/Toolbox.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace Velkora
{
  class RestApiGetCall
  {
  };
} // namespace Velkora

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  void Handler(Velkora::RestApiGetCall&) {}

  class AnyVisitor : public Velkora::RestApiHierarchy::IVisitor
  {
  public:
    Velkora::HttpToolbox::Arguments arguments_;

    bool Visit(const Velkora::RestApiHierarchy::Resource&, const std::vector<std::string>&, bool,
               const Velkora::HttpToolbox::Arguments& arguments,
               const std::vector<std::string>&) override
    {
      arguments_ = arguments;
      return true;
    }
  };

  void CheckPattern(const Velkora::RestApiPath& path, const std::string& pattern)
  {
    using namespace Velkora;
    // An instance of the pattern: each argument gets a value of its own, the "*" two levels.
    std::vector<std::string> uri;
    HttpToolbox::Arguments expected;
    for (size_t i = 0; i < path.GetLevelCount(); i++)
    {
      if (path.IsWildcardLevel(i))
      {
        const std::string value = "v" + std::to_string(i);
        uri.push_back(value);
        expected[path.GetWildcardName(i)] = value; // a repeated name keeps its last value
      }
      else
      {
        uri.push_back(path.GetLevelName(i));
      }
    }
    if (path.IsUniversalTrailing())
    {
      uri.push_back("t1");
      uri.push_back("t2");
    }

    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
    Check(path.Match(arguments, trailing, uri));
    Check(arguments == expected);
    Check(trailing.size() == (path.IsUniversalTrailing() ? 2u : 0u));

    RestApiHierarchy tree;
    tree.Register(pattern, Handler);
    AnyVisitor visitor;
    Check(tree.LookupResource(uri, visitor));
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string pattern = input.substr(0, newline);
  const std::string request = (newline == std::string::npos) ? "/" : input.substr(newline + 1);
  if (std::count(pattern.begin(), pattern.end(), '/') > 16)
  {
    // Routes are registered by the program, a few levels deep. Deeper ones would only spend the
    // fuzzer's time on copies of long argument maps, and its memory on the call stacks that
    // AddressSanitizer records, one per mix of literal and argument levels.
    return 0;
  }

  try
  {
    const RestApiPath path(pattern);
    CheckPattern(path, pattern);

    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
    try
    {
      if (path.Match(arguments, trailing, request))
      {
        std::vector<std::string> components;
        Toolbox::SplitUriComponents(components, request);
        Check(components.size() == path.GetLevelCount() + trailing.size());
        Check(path.IsUniversalTrailing() || trailing.empty());
      }
    }
    catch (const VelkoraException& e)
    {
      Check(e.GetErrorCode() == ErrorCode_UriSyntax);
    }
  }
  catch (const VelkoraException& e)
  {
    Check(e.GetErrorCode() == ErrorCode_UriSyntax);
  }
  return 0;
}
