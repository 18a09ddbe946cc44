// The tree of REST routes: finds the handlers of a request URI, its methods, listings and map.
#include "Rest/RestApiHierarchy.h"

#include "Core/VelkoraException.h"

namespace Velkora
{
  namespace
  {
    RestApiHierarchy& GetOrAddChild(std::map<std::string, std::unique_ptr<RestApiHierarchy>>& map,
                                    const std::string& name)
    {
      std::unique_ptr<RestApiHierarchy>& child = map[name];
      if (!child)
      {
        child.reset(new RestApiHierarchy);
      }
      return *child;
    }

    // Collects the methods of every route without "*" that fits, never stopping the search.
    class AcceptedMethodsVisitor : public RestApiHierarchy::IVisitor
    {
    private:
      std::set<HttpMethod>& methods_;

    public:
      explicit AcceptedMethodsVisitor(std::set<HttpMethod>& methods) : methods_(methods) {}

      bool Visit(const RestApiHierarchy::Resource& resource, const std::vector<std::string>&,
                 bool hasTrailing, const HttpToolbox::Arguments&,
                 const std::vector<std::string>&) override
      {
        if (!hasTrailing)
        {
          for (HttpMethod method :
               {HttpMethod_Get, HttpMethod_Post, HttpMethod_Put, HttpMethod_Delete})
          {
            if (resource.HasHandler(method))
            {
              methods_.insert(method);
            }
          }
        }
        return false;
      }
    };

    template <typename Handler, typename Call>
    bool CallHandler(Handler handler, Call& call)
    {
      if (handler == nullptr)
      {
        return false;
      }
      handler(call);
      return true;
    }

    std::vector<std::string> Extended(const std::vector<std::string>& path,
                                      const std::string& level)
    {
      std::vector<std::string> result = path;
      result.push_back(level);
      return result;
    }
  } // namespace

  RestApiHierarchy::Resource::Resource()
      : getHandler_(nullptr), postHandler_(nullptr), putHandler_(nullptr), deleteHandler_(nullptr)
  {
  }

  bool RestApiHierarchy::Resource::HasHandler(HttpMethod method) const
  {
    switch (method)
    {
    case HttpMethod_Get:
      return getHandler_ != nullptr;
    case HttpMethod_Post:
      return postHandler_ != nullptr;
    case HttpMethod_Put:
      return putHandler_ != nullptr;
    case HttpMethod_Delete:
      return deleteHandler_ != nullptr;
    default:
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
  }

  bool RestApiHierarchy::Resource::IsEmpty() const
  {
    return getHandler_ == nullptr && postHandler_ == nullptr && putHandler_ == nullptr &&
           deleteHandler_ == nullptr;
  }

  bool RestApiHierarchy::Resource::Handle(RestApiGetCall& call) const
  {
    return CallHandler(getHandler_, call);
  }

  bool RestApiHierarchy::Resource::Handle(RestApiPostCall& call) const
  {
    return CallHandler(postHandler_, call);
  }

  bool RestApiHierarchy::Resource::Handle(RestApiPutCall& call) const
  {
    return CallHandler(putHandler_, call);
  }

  bool RestApiHierarchy::Resource::Handle(RestApiDeleteCall& call) const
  {
    return CallHandler(deleteHandler_, call);
  }

  template <typename Handler>
  void RestApiHierarchy::RegisterInternal(const RestApiPath& path, Handler handler, size_t level)
  {
    if (level == path.GetLevelCount())
    {
      (path.IsUniversalTrailing() ? handlersWithTrailing_ : handlers_).Register(handler);
    }
    else if (path.IsWildcardLevel(level))
    {
      GetOrAddChild(wildcardChildren_, path.GetWildcardName(level))
          .RegisterInternal(path, handler, level + 1);
    }
    else
    {
      GetOrAddChild(children_, path.GetLevelName(level)).RegisterInternal(path, handler, level + 1);
    }
  }

  void RestApiHierarchy::Register(const std::string& pattern, GetHandler handler)
  {
    RegisterInternal(RestApiPath(pattern), handler, 0);
  }

  void RestApiHierarchy::Register(const std::string& pattern, PostHandler handler)
  {
    RegisterInternal(RestApiPath(pattern), handler, 0);
  }

  void RestApiHierarchy::Register(const std::string& pattern, PutHandler handler)
  {
    RegisterInternal(RestApiPath(pattern), handler, 0);
  }

  void RestApiHierarchy::Register(const std::string& pattern, DeleteHandler handler)
  {
    RegisterInternal(RestApiPath(pattern), handler, 0);
  }

  bool RestApiHierarchy::LookupResource(HttpToolbox::Arguments& arguments,
                                        const std::vector<std::string>& uri, IVisitor& visitor,
                                        size_t level) const
  {
    if (!uri.empty() && level > uri.size())
    {
      return false;
    }

    if (level == uri.size() && !handlers_.IsEmpty() &&
        visitor.Visit(handlers_, uri, false, arguments, std::vector<std::string>()))
    {
      return true;
    }

    if (level < uri.size())
    {
      const Children::const_iterator literal = children_.find(uri[level]);
      if (literal != children_.end() &&
          literal->second->LookupResource(arguments, uri, visitor, level + 1))
      {
        return true;
      }

      for (const auto& wildcard : wildcardChildren_)
      {
        HttpToolbox::Arguments extended = arguments;
        extended[wildcard.first] = uri[level];
        if (wildcard.second->LookupResource(extended, uri, visitor, level + 1))
        {
          return true;
        }
      }
    }

    if (!handlersWithTrailing_.IsEmpty())
    {
      const std::vector<std::string> trailing(uri.begin() + static_cast<std::ptrdiff_t>(level),
                                              uri.end());
      return visitor.Visit(handlersWithTrailing_, uri, true, arguments, trailing);
    }
    return false;
  }

  bool RestApiHierarchy::LookupResource(const std::vector<std::string>& uri,
                                        IVisitor& visitor) const
  {
    HttpToolbox::Arguments arguments;
    return LookupResource(arguments, uri, visitor, 0);
  }

  void RestApiHierarchy::GetAcceptedMethods(std::set<HttpMethod>& methods,
                                            const std::vector<std::string>& uri) const
  {
    AcceptedMethodsVisitor visitor(methods);
    LookupResource(uri, visitor);

    Json::Value directory;
    if (GetDirectory(directory, uri))
    {
      methods.insert(HttpMethod_Get);
    }
  }

  bool RestApiHierarchy::CanGenerateDirectory() const
  {
    return handlers_.IsEmpty() && wildcardChildren_.empty();
  }

  bool RestApiHierarchy::GetDirectory(Json::Value& result, const std::vector<std::string>& uri,
                                      size_t level) const
  {
    if (level == uri.size())
    {
      if (!CanGenerateDirectory())
      {
        return false;
      }
      result = Json::arrayValue;
      for (const auto& child : children_)
      {
        result.append(child.first);
      }
      return true;
    }

    const Children::const_iterator literal = children_.find(uri[level]);
    if (literal != children_.end() && literal->second->GetDirectory(result, uri, level + 1))
    {
      return true;
    }
    for (const auto& wildcard : wildcardChildren_)
    {
      if (wildcard.second->GetDirectory(result, uri, level + 1))
      {
        return true;
      }
    }
    return false;
  }

  bool RestApiHierarchy::GetDirectory(Json::Value& result,
                                      const std::vector<std::string>& uri) const
  {
    return GetDirectory(result, uri, 0);
  }

  void RestApiHierarchy::CreateSiteMap(Json::Value& target) const
  {
    target = Json::objectValue;
    for (const auto& child : children_)
    {
      child.second->CreateSiteMap(target[child.first]);
    }
    for (const auto& wildcard : wildcardChildren_)
    {
      wildcard.second->CreateSiteMap(target["<" + wildcard.first + ">"]);
    }
  }

  void RestApiHierarchy::ExploreAllResources(IVisitor& visitor,
                                             const std::vector<std::string>& path,
                                             const std::set<std::string>& uriArguments) const
  {
    HttpToolbox::Arguments arguments;
    for (const std::string& name : uriArguments)
    {
      arguments[name] = "";
    }

    const std::vector<std::string> noTrailing;
    if (!handlers_.IsEmpty())
    {
      visitor.Visit(handlers_, path, false, arguments, noTrailing);
    }
    if (!handlersWithTrailing_.IsEmpty())
    {
      visitor.Visit(handlersWithTrailing_, path, true, arguments, noTrailing);
    }

    for (const auto& child : children_)
    {
      child.second->ExploreAllResources(visitor, Extended(path, child.first), uriArguments);
    }
    for (const auto& wildcard : wildcardChildren_)
    {
      if (uriArguments.count(wildcard.first) != 0)
      {
        throw VelkoraException(ErrorCode_InternalError,
                               "Twice the same URI argument in a path: " + wildcard.first, true);
      }
      std::set<std::string> extended = uriArguments;
      extended.insert(wildcard.first);
      wildcard.second->ExploreAllResources(visitor, Extended(path, "{" + wildcard.first + "}"),
                                           extended);
    }
  }
} // namespace Velkora
