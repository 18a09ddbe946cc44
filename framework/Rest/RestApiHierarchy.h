// The tree of REST routes: finds the handlers of a request URI, its methods, listings and map.
#pragma once

#include "Core/Enumerations.h"
#include "Http/HttpToolbox.h"
#include "Rest/RestApiPath.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Velkora
{
  // The requests of each method, as the REST layer that serves them defines them; the tree only
  // stores and calls their handlers.
  class RestApiGetCall;
  class RestApiPostCall;
  class RestApiPutCall;
  class RestApiDeleteCall;

  // Filled by Register() at start-up, then only read: lookups may then run in parallel.
  class RestApiHierarchy
  {
  public:
    typedef void (*GetHandler)(RestApiGetCall& call);
    typedef void (*PostHandler)(RestApiPostCall& call);
    typedef void (*PutHandler)(RestApiPutCall& call);
    typedef void (*DeleteHandler)(RestApiDeleteCall& call);

    // The handlers of one route, one per method, any of them null.
    class Resource
    {
    private:
      GetHandler getHandler_;
      PostHandler postHandler_;
      PutHandler putHandler_;
      DeleteHandler deleteHandler_;

    public:
      Resource();

      // ErrorCode_ParameterOutOfRange for a value outside HttpMethod.
      bool HasHandler(HttpMethod method) const;

      void Register(GetHandler handler) { getHandler_ = handler; }

      void Register(PostHandler handler) { postHandler_ = handler; }

      void Register(PutHandler handler) { putHandler_ = handler; }

      void Register(DeleteHandler handler) { deleteHandler_ = handler; }

      bool IsEmpty() const;

      // Calls the handler of the call's method; false if there is none.
      bool Handle(RestApiGetCall& call) const;

      bool Handle(RestApiPostCall& call) const;

      bool Handle(RestApiPutCall& call) const;

      bool Handle(RestApiDeleteCall& call) const;
    };

    class IVisitor
    {
    public:
      virtual ~IVisitor() = default;

      // `uri` is the request (or, when exploring, the route's own components); `arguments` maps
      // the route's argument names to their components and `trailing` holds what a "*" took.
      // True stops the search.
      virtual bool Visit(const Resource& resource, const std::vector<std::string>& uri,
                         bool hasTrailing, const HttpToolbox::Arguments& arguments,
                         const std::vector<std::string>& trailing) = 0;
    };

  private:
    typedef std::map<std::string, std::unique_ptr<RestApiHierarchy>> Children;

    Resource handlers_;
    Children children_;         // by literal level name
    Children wildcardChildren_; // by argument name
    Resource handlersWithTrailing_;

    template <typename Handler>
    void RegisterInternal(const RestApiPath& path, Handler handler, size_t level);

    bool LookupResource(HttpToolbox::Arguments& arguments, const std::vector<std::string>& uri,
                        IVisitor& visitor, size_t level) const;

    bool GetDirectory(Json::Value& result, const std::vector<std::string>& uri, size_t level) const;

  public:
    RestApiHierarchy() = default;

    RestApiHierarchy(const RestApiHierarchy&) = delete;
    RestApiHierarchy& operator=(const RestApiHierarchy&) = delete;

    virtual ~RestApiHierarchy() = default;

    // A pattern of RestApiPath (ErrorCode_UriSyntax if malformed). Registering the same route
    // and method again replaces the handler.
    void Register(const std::string& pattern, GetHandler handler);

    void Register(const std::string& pattern, PostHandler handler);

    void Register(const std::string& pattern, PutHandler handler);

    void Register(const std::string& pattern, DeleteHandler handler);

    // Visits the routes that fit `uri`, best first: at each level the literal child, then the
    // arguments by ascending name, then the routes ending in "*" deepest first. True as soon as
    // a visit returns true.
    bool LookupResource(const std::vector<std::string>& uri, IVisitor& visitor) const;

    // Adds to `methods` (not cleared) the methods of the routes that fit `uri` without "*", and
    // GET when the URI lists a directory (GetDirectory), which is served on GET.
    void GetAcceptedMethods(std::set<HttpMethod>& methods,
                            const std::vector<std::string>& uri) const;

    // The sorted names below `uri` as a JSON array, when the node there has neither a handler
    // nor an argument below it; false otherwise.
    bool GetDirectory(Json::Value& result, const std::vector<std::string>& uri) const;

    bool CanGenerateDirectory() const;

    // Nested objects, one member per level name and "<name>" per argument; a leaf is {}.
    void CreateSiteMap(Json::Value& target) const;

    // Visits every route below this node, `path` being the components so far (arguments as
    // "{name}") and `uriArguments` their names. ErrorCode_InternalError ("Twice the same URI
    // argument in a path: <name>") if a route uses one argument name twice.
    void ExploreAllResources(IVisitor& visitor, const std::vector<std::string>& path,
                             const std::set<std::string>& uriArguments) const;
  };
} // namespace Velkora
