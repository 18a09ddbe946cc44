// The routes that change the DICOM folder: the upload of instances and the deletion of resources.
#pragma once

#include "dicom/DicomResource.h"
#include "dicom/DicomStore.h"

#include <json/value.h>

#include <functional>
#include <string>

namespace KraleDevServer
{
  class DicomIndex;
  class RestRequest;
  class RestResponse;

  class DicomChangeRoutes
  {
  public:
    DicomChangeRoutes(DicomIndex& index, DicomStore& store) : index_(index), store_(store) {}

    // Called with the identifier of each instance that an upload adds (not of one already
    // stored), before the upload is answered.
    void SetStoredListener(std::function<void(const std::string& instanceId)> listener)
    {
      storedListener_ = std::move(listener);
    }

    // POST "/instances": a DICOM file as the body, or a multipart form of files.
    void AnswerUpload(RestResponse& response, const RestRequest& request);

    // DELETE "/{level}/{id}".
    void AnswerDelete(RestResponse& response, ResourceLevel level, const std::string& id);

  private:
    Json::Value DescribeUpload(const InstanceSummary& summary,
                               DicomStore::StoreResult result) const;

    DicomIndex& index_;
    DicomStore& store_;
    std::function<void(const std::string& instanceId)> storedListener_;
  };
} // namespace KraleDevServer
