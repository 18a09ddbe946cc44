// Sends each request to the plug-ins' routes first, then to the built-in route groups; answers 404
// when nobody takes it and turns every failure into a JSON error answer.
#include "http/RestRouter.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "http/IPluginRoutes.h"
#include "http/IRouteGroup.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

namespace KraleDevServer
{
  // Offers a request to the plug-ins and then to the route groups in order, stopping at the first
  // that returns true. Dispatch wraps this search and converts what it throws into an error
  // answer, so handlers can simply throw.
  void RestRouter::DispatchUnprotected(RestResponse& response, const RestRequest& request,
                                       bool withPlugins)
  {
    if (withPlugins && plugins_ != nullptr && plugins_->HandleRequest(response, request))
      return;
    for (IRouteGroup* group : groups_)
    {
      if (group->Handle(response, request))
        return;
    }
    throw HttpError::NotFound("No such resource: " + request.GetPath());
  }

  void RestRouter::Dispatch(RestResponse& response, const RestRequest& request, bool withPlugins)
  {
    try
    {
      DispatchUnprotected(response, request, withPlugins);
      // A handler that claims a request without answering it would otherwise pass for an empty
      // 200.
      if (!response.IsAnswered())
        throw HttpError(500, -1, "No answer was produced");
    }
    catch (const HttpError& error)
    {
      // Starting afresh drops headers and content that the handler set before it failed.
      response = RestResponse();
      response.AnswerError(error, request);
    }
    catch (const std::bad_alloc&)
    {
      response = RestResponse();
      response.AnswerError(HttpError(500, 4, "Out of memory"), request);
    }
    catch (const std::exception& error)
    {
      SERVER_LOG(Error) << request.GetMethod() << " " << request.GetPath() << ": " << error.what();
      response = RestResponse();
      response.AnswerError(HttpError(500, -1, error.what()), request);
    }
    catch (...)
    {
      response = RestResponse();
      response.AnswerError(HttpError(500, -1, "Unknown failure"), request);
    }
  }
} // namespace KraleDevServer
