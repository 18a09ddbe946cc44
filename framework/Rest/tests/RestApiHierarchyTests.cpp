// Tests of the route tree: which route serves a URI, accepted methods, listings, site map.
#include "Rest/RestApiHierarchy.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <json/json.h>

namespace Velkora
{
  // The REST layer's call objects are no part of the framework; a route only needs one to call
  // its handler with, which here records the route that served it.
  class RestApiGetCall
  {
  public:
    int served = 0;
  };

  class RestApiPostCall
  {
  public:
    int served = 0;
  };

  class RestApiPutCall
  {
  public:
    int served = 0;
  };

  class RestApiDeleteCall
  {
  public:
    int served = 0;
  };
} // namespace Velkora

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  template <int Route>
  void Get(RestApiGetCall& call)
  {
    call.served = Route;
  }

  template <int Route>
  void Post(RestApiPostCall& call)
  {
    call.served = Route;
  }

  template <int Route>
  void Put(RestApiPutCall& call)
  {
    call.served = Route;
  }

  template <int Route>
  void Delete(RestApiDeleteCall& call)
  {
    call.served = Route;
  }

  std::vector<std::string> Split(const std::string& uri)
  {
    std::vector<std::string> components;
    Toolbox::SplitUriComponents(components, uri);
    return components;
  }

  // One line, without the writer's final line feed.
  std::string ToText(const Json::Value& value)
  {
    std::string text;
    Toolbox::WriteFastJson(text, value);
    return Toolbox::StripSpaces(text);
  }

  // Serves a GET with the first route that has a GET handler, as a REST layer does.
  class GetVisitor : public RestApiHierarchy::IVisitor
  {
  public:
    RestApiGetCall call;
    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
    bool hasTrailing = false;

    bool Visit(const RestApiHierarchy::Resource& resource, const std::vector<std::string>&,
               bool trailingRoute, const HttpToolbox::Arguments& uriArguments,
               const std::vector<std::string>& trailingComponents) override
    {
      if (!resource.Handle(call))
      {
        return false;
      }
      arguments = uriArguments;
      trailing = trailingComponents;
      hasTrailing = trailingRoute;
      return true;
    }
  };

  // Lists every route as "<methods> <path>[ *]" with its argument names.
  class ListingVisitor : public RestApiHierarchy::IVisitor
  {
  public:
    std::vector<std::string> routes;

    bool Visit(const RestApiHierarchy::Resource& resource, const std::vector<std::string>& uri,
               bool hasTrailing, const HttpToolbox::Arguments& arguments,
               const std::vector<std::string>& trailing) override
    {
      std::string methods;
      for (HttpMethod m : {HttpMethod_Get, HttpMethod_Post, HttpMethod_Put, HttpMethod_Delete})
      {
        methods += resource.HasHandler(m) ? EnumerationToString(m) : "-";
      }
      std::string names;
      for (const auto& argument : arguments)
      {
        EXPECT_EQ("", argument.second);
        names += " " + argument.first;
      }
      EXPECT_TRUE(trailing.empty());
      routes.push_back(methods + " " + Toolbox::FlattenUri(uri) + (hasTrailing ? " *" : "") +
                       names);
      return true; // ignored while exploring
    }
  };
} // namespace

TEST(RestApiHierarchy, RoutingOrder)
{
  RestApiHierarchy tree;
  tree.Register("/", Get<1>);
  tree.Register("/a/b", Get<2>);
  tree.Register("/a/{x}", Get<3>);
  tree.Register("/a/*", Get<4>);
  tree.Register("/a/b/c", Get<5>);
  tree.Register("/w/{y}", Get<6>);
  tree.Register("/w/{x}/d", Get<7>);
  tree.Register("/n/{b}", Get<8>);
  tree.Register("/n/{a}", Get<9>);
  tree.Register("/t/*", Post<10>); // no GET: the search goes on to "/*"
  tree.Register("/*", Get<11>);

  struct Case
  {
    const char* uri;
    int route;
    HttpToolbox::Arguments arguments;
    std::vector<std::string> trailing;
  };
  const Case cases[] = {
      {"/", 1, {}, {}},
      {"/a/b", 2, {}, {}},
      {"/a/z", 3, {{"x", "z"}}, {}},
      {"/a", 4, {}, {}},
      {"/a/b/c", 5, {}, {}},
      {"/a/b/d", 4, {}, {"b", "d"}},
      {"/a/z/q", 4, {}, {"z", "q"}},
      {"/w/q/d", 7, {{"x", "q"}}, {}},
      {"/w/q", 6, {{"y", "q"}}, {}},
      {"/n/v", 9, {{"a", "v"}}, {}},
      {"/t/x", 11, {}, {"t", "x"}},
      {"/zzz/y", 11, {}, {"zzz", "y"}},
      {"/A/b", 11, {}, {"A", "b"}},
  };
  for (const Case& c : cases)
  {
    GetVisitor visitor;
    ASSERT_TRUE(tree.LookupResource(Split(c.uri), visitor)) << c.uri;
    EXPECT_EQ(c.route, visitor.call.served) << c.uri;
    EXPECT_EQ(c.arguments, visitor.arguments) << c.uri;
    EXPECT_EQ(c.trailing, visitor.trailing) << c.uri;
    EXPECT_EQ(c.route == 4 || c.route == 11, visitor.hasTrailing) << c.uri;
  }
}

TEST(RestApiHierarchy, NothingFound)
{
  RestApiHierarchy tree;
  GetVisitor visitor;
  EXPECT_FALSE(tree.LookupResource(Split("/"), visitor));
  tree.Register("/a/{x}", Get<1>);
  tree.Register("/a/{x}", Post<2>);
  tree.Register("/b/*", Post<3>);
  for (const char* uri : {"/", "/a", "/a/1/2", "/b/c", "/c"})
  {
    EXPECT_FALSE(tree.LookupResource(Split(uri), visitor)) << uri;
  }
  EXPECT_EQ(0, visitor.call.served);
}

TEST(RestApiHierarchy, RegisteringAgainReplaces)
{
  RestApiHierarchy tree;
  tree.Register("/a", Get<1>);
  tree.Register("/a", Get<2>);
  GetVisitor visitor;
  ASSERT_TRUE(tree.LookupResource(Split("/a"), visitor));
  EXPECT_EQ(2, visitor.call.served);
  EXPECT_EQ(ErrorCode_UriSyntax, GetRaisedCode([&] { tree.Register("a", Get<1>); }));
}

TEST(RestApiHierarchy, AcceptedMethods)
{
  RestApiHierarchy tree;
  tree.Register("/r/{id}", Get<1>);
  tree.Register("/r/{id}", Post<2>);
  tree.Register("/r/x", Put<3>);
  tree.Register("/r/*", Delete<4>); // routes ending in "*" do not count
  tree.Register("/d/one", Get<5>);
  tree.Register("/d/two", Get<6>);

  struct Case
  {
    const char* uri;
    std::set<HttpMethod> expected;
  };
  const Case cases[] = {
      {"/r/x", {HttpMethod_Get, HttpMethod_Post, HttpMethod_Put}},
      {"/r/y", {HttpMethod_Get, HttpMethod_Post}},
      {"/r/x/y", {}},
      {"/r", {}},
      {"/d", {HttpMethod_Get}}, // a directory listing is served on GET
      {"/", {HttpMethod_Get}},
      {"/nothing", {}},
  };
  for (const Case& c : cases)
  {
    std::set<HttpMethod> methods;
    tree.GetAcceptedMethods(methods, Split(c.uri));
    EXPECT_EQ(c.expected, methods) << c.uri;
  }

  std::set<HttpMethod> methods = {HttpMethod_Delete};
  tree.GetAcceptedMethods(methods, Split("/r/y"));
  EXPECT_EQ((std::set<HttpMethod>{HttpMethod_Get, HttpMethod_Post, HttpMethod_Delete}), methods);
}

TEST(RestApiHierarchy, Directories)
{
  RestApiHierarchy tree;
  tree.Register("/a/zeta", Get<1>);
  tree.Register("/a/alpha/x", Get<2>);
  tree.Register("/a/mid", Post<3>);
  tree.Register("/h", Get<4>);
  tree.Register("/h/child", Get<5>);
  tree.Register("/w/{x}", Get<6>);
  tree.Register("/w/lit", Get<7>);
  tree.Register("/v/{x}/list/one", Get<8>);

  struct Case
  {
    const char* uri;
    bool result;
    const char* json;
  };
  const Case cases[] = {
      {"/a", true, "[\"alpha\",\"mid\",\"zeta\"]"},
      {"/a/alpha", true, "[\"x\"]"},
      {"/a/zeta", false, ""}, // has a handler
      {"/a/alpha/x", false, ""},
      {"/h", false, ""},
      {"/w", false, ""}, // an argument below
      {"/v/7/list", true, "[\"one\"]"},
      {"/", true, "[\"a\",\"h\",\"v\",\"w\"]"},
      {"/nothing", false, ""},
  };
  for (const Case& c : cases)
  {
    Json::Value result;
    ASSERT_EQ(c.result, tree.GetDirectory(result, Split(c.uri))) << c.uri;
    if (c.result)
    {
      EXPECT_EQ(c.json, ToText(result)) << c.uri;
    }
  }
  EXPECT_TRUE(tree.CanGenerateDirectory());
}

TEST(RestApiHierarchy, SiteMap)
{
  RestApiHierarchy tree;
  tree.Register("/a/{id}/b", Get<1>);
  Json::Value map;
  tree.CreateSiteMap(map);
  EXPECT_EQ("{\"a\":{\"<id>\":{\"b\":{}}}}", ToText(map));

  tree.Register("/a/c/*", Get<2>);
  tree.Register("/z", Get<3>);
  tree.CreateSiteMap(map);
  EXPECT_EQ("{\"a\":{\"<id>\":{\"b\":{}},\"c\":{}},\"z\":{}}", ToText(map));
}

TEST(RestApiHierarchy, ExploreAllResources)
{
  RestApiHierarchy tree;
  tree.Register("/", Get<1>);
  tree.Register("/a/*", Post<2>);
  tree.Register("/a", Put<3>);
  tree.Register("/a", Delete<4>);
  tree.Register("/a/{x}/b/{y}", Get<5>);
  tree.Register("/c/{x}", Get<6>);

  ListingVisitor visitor;
  tree.ExploreAllResources(visitor, {}, {});
  const std::vector<std::string> expected = {"GET--- /", "--PUTDELETE /a", "-POST-- /a *",
                                             "GET--- /a/{x}/b/{y} x y", "GET--- /c/{x} x"};
  EXPECT_EQ(expected, visitor.routes);

  tree.Register("/c/{x}/{x}", Get<7>);
  try
  {
    tree.ExploreAllResources(visitor, {}, {});
    ADD_FAILURE() << "nothing raised";
  }
  catch (const VelkoraException& e)
  {
    EXPECT_EQ(ErrorCode_InternalError, e.GetErrorCode());
    EXPECT_STREQ("Twice the same URI argument in a path: x", e.GetDetails());
  }
}

TEST(RestApiHierarchy, Resource)
{
  RestApiHierarchy::Resource resource;
  EXPECT_TRUE(resource.IsEmpty());
  RestApiGetCall get;
  RestApiPostCall post;
  RestApiPutCall put;
  RestApiDeleteCall del;
  EXPECT_FALSE(resource.Handle(get));
  EXPECT_FALSE(resource.Handle(post));
  EXPECT_FALSE(resource.Handle(put));
  EXPECT_FALSE(resource.Handle(del));

  resource.Register(Post<2>);
  resource.Register(Delete<4>);
  EXPECT_FALSE(resource.IsEmpty());
  EXPECT_FALSE(resource.HasHandler(HttpMethod_Get));
  EXPECT_TRUE(resource.HasHandler(HttpMethod_Post));
  EXPECT_FALSE(resource.HasHandler(HttpMethod_Put));
  EXPECT_TRUE(resource.HasHandler(HttpMethod_Delete));
  EXPECT_TRUE(resource.Handle(post));
  EXPECT_EQ(2, post.served);
  EXPECT_TRUE(resource.Handle(del));
  EXPECT_EQ(4, del.served);
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { resource.HasHandler(static_cast<HttpMethod>(4)); }));
}
