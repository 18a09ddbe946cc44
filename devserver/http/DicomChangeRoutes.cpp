// The routes that change the DICOM folder: the upload of instances and the deletion of resources.
#include "http/DicomChangeRoutes.h"

#include "common/HttpError.h"
#include "dicom/DicomIndex.h"
#include "http/MultipartUpload.h"
#include "http/ResourceDescriptions.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"

#include <vector>

namespace KraleDevServer
{
  Json::Value DicomChangeRoutes::DescribeUpload(const InstanceSummary& summary,
                                                DicomStore::StoreResult result) const
  {
    const std::string id = summary.GetInstanceId();
    if (result == DicomStore::StoreResult_Success && storedListener_)
      storedListener_(id);
    DicomResource instance = ResourceDescriptions::Get(index_, ResourceLevel_Instance, id);
    DicomResource series =
        ResourceDescriptions::Get(index_, ResourceLevel_Series, instance.parentId);
    DicomResource study = ResourceDescriptions::Get(index_, ResourceLevel_Study, series.parentId);

    Json::Value answer(Json::objectValue);
    answer["ID"] = id;
    answer["Path"] = "/instances/" + id;
    answer["Status"] = (result == DicomStore::StoreResult_Success) ? "Success" : "AlreadyStored";
    answer["ParentSeries"] = series.id;
    answer["ParentStudy"] = study.id;
    answer["ParentPatient"] = study.parentId;
    return answer;
  }

  void DicomChangeRoutes::AnswerUpload(RestResponse& response, const RestRequest& request)
  {
    InstanceSummary summary;
    if (MultipartUpload::IsMultipart(request))
    {
      // A form of one file answers as the file alone; of several, one answer per file.
      const std::vector<std::string> parts = MultipartUpload::ReadParts(request);
      if (parts.empty())
        throw HttpError::BadRequest("Empty upload: the form holds no file");
      Json::Value answers(Json::arrayValue);
      for (const std::string& part : parts)
        answers.append(DescribeUpload(summary, store_.Store(summary, part)));
      response.AnswerJson(answers.size() == 1 ? answers[0] : answers);
      return;
    }

    DicomStore::StoreResult result;
    if (request.GetBodyFile())
    {
      // A large upload is already in a file of the folder: it is renamed into place or removed.
      request.GetBodyFile()->Release();
      result = store_.StoreFile(summary, request.GetBodyFile()->GetPath());
    }
    else if (request.GetBody().empty())
      throw HttpError::BadRequest("Empty upload: the body must be a DICOM file");
    else
      result = store_.Store(summary, request.GetBody());
    response.AnswerJson(DescribeUpload(summary, result));
  }

  void DicomChangeRoutes::AnswerDelete(RestResponse& response, ResourceLevel level,
                                       const std::string& id)
  {
    // Nearest first; known before the deletion, which may take empty parents with it.
    std::vector<DicomResource> ancestors;
    DicomResource current = ResourceDescriptions::Get(index_, level, id);
    while (current.level != ResourceLevel_Patient &&
           index_.Lookup(current, static_cast<ResourceLevel>(current.level - 1), current.parentId))
      ancestors.push_back(current);

    if (!store_.Delete(level, id))
      throw HttpError::NotFound("Unknown resource: " + id);

    // The closest ancestor still there, for a client that wants to go back to it.
    Json::Value answer(Json::objectValue);
    answer["RemainingAncestor"] = Json::Value(Json::nullValue);
    for (const DicomResource& ancestor : ancestors)
    {
      DicomResource remaining;
      if (index_.Lookup(remaining, ancestor.level, ancestor.id))
      {
        answer["RemainingAncestor"] = ResourceDescriptions::DescribeLink(remaining);
        break;
      }
    }
    response.AnswerJson(answer);
  }
} // namespace KraleDevServer
