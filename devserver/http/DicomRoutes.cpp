// The REST routes over the DICOM resources: lists, resources, their parents and children, and UID
// lookup; the reading of instances' content and the changes go to their own route classes.
#include "http/DicomRoutes.h"

#include "common/HttpError.h"
#include "dicom/DicomIndex.h"
#include "http/ResourceDescriptions.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

namespace KraleDevServer
{
  bool DicomRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.size() == 2 && segments[0] == "tools" && segments[1] == "lookup")
    {
      if (request.GetMethod() != "POST")
        response.AnswerMethodNotAllowed("POST", request);
      else
        AnswerLookup(response, request);
      return true;
    }

    ResourceLevel level;
    if (segments.empty() || !ResourceDescriptions::ParseLevel(level, segments[0]))
      return false;
    return HandleLevel(response, request, level);
  }

  bool DicomRoutes::HandleLevel(RestResponse& response, const RestRequest& request,
                                ResourceLevel level)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    const std::string& method = request.GetMethod();

    if (segments.size() == 1)
    {
      if (method == "GET")
        AnswerList(response, request, level);
      else if (method == "POST" && level == ResourceLevel_Instance)
        changes_.AnswerUpload(response, request);
      else
        response.AnswerMethodNotAllowed(level == ResourceLevel_Instance ? "GET,POST" : "GET",
                                        request);
      return true;
    }

    const std::string& id = segments[1];
    if (segments.size() == 2)
    {
      if (method == "GET")
        response.AnswerJson(
            ResourceDescriptions::Describe(index_, ResourceDescriptions::Get(index_, level, id)));
      else if (method == "DELETE")
        changes_.AnswerDelete(response, level, id);
      else
        response.AnswerMethodNotAllowed("GET,DELETE", request);
      return true;
    }

    if (segments.size() == 3)
    {
      const std::string& what = segments[2];
      // Children as expanded resources, and the parent.
      const char* childNames[] = {"studies", "series", "instances", nullptr};
      const char* parentNames[] = {nullptr, "patient", "study", "series"};
      const bool children = (childNames[level] != nullptr && what == childNames[level]);
      const bool parent = (parentNames[level] != nullptr && what == parentNames[level]);
      if (children || parent || (level == ResourceLevel_Series && what == "instances-tags"))
      {
        if (method != "GET")
        {
          response.AnswerMethodNotAllowed("GET", request);
          return true;
        }
        const DicomResource resource = ResourceDescriptions::Get(index_, level, id);
        if (what == "instances-tags")
        {
          content_.AnswerInstancesTags(response, request, id);
        }
        else if (children)
        {
          Json::Value result(Json::arrayValue);
          for (const std::string& child : resource.children)
          {
            DicomResource item;
            if (index_.Lookup(item, static_cast<ResourceLevel>(level + 1), child))
              result.append(ResourceDescriptions::Describe(index_, item));
          }
          response.AnswerJson(result);
        }
        else
        {
          response.AnswerJson(ResourceDescriptions::Describe(
              index_, ResourceDescriptions::Get(index_, static_cast<ResourceLevel>(level - 1),
                                                resource.parentId)));
        }
        return true;
      }
    }

    if (level == ResourceLevel_Instance)
      return content_.Handle(response, request);
    return false;
  }

  void DicomRoutes::AnswerList(RestResponse& response, const RestRequest& request,
                               ResourceLevel level)
  {
    const bool expand = request.HasArgument("expand");
    Json::Value result(Json::arrayValue);
    for (const std::string& id : index_.List(level))
    {
      DicomResource resource;
      if (!expand)
        result.append(id);
      else if (index_.Lookup(resource, level, id))
        result.append(ResourceDescriptions::Describe(index_, resource));
    }
    response.AnswerJson(result);
  }

  void DicomRoutes::AnswerLookup(RestResponse& response, const RestRequest& request)
  {
    std::string uid = request.GetBody();
    // Clients send the UID as typed or with DICOM's padding: blanks, line ends or a NUL.
    const size_t first = uid.find_first_not_of(" \t\r\n");
    const size_t last = uid.find_last_not_of(std::string(" \t\r\n\0", 5));
    uid = (first == std::string::npos) ? std::string() : uid.substr(first, last - first + 1);
    if (uid.empty())
      throw HttpError::BadRequest("The body must be a DICOM identifier");

    Json::Value answer(Json::arrayValue);
    for (const DicomResource& resource : index_.LookupByUid(uid))
      answer.append(ResourceDescriptions::DescribeLink(resource));
    response.AnswerJson(answer);
  }
} // namespace KraleDevServer
