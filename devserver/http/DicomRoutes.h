// The REST routes over the DICOM resources: lists, resources, tags, metadata, content, files,
// upload, deletion and UID lookup.
#pragma once

#include "dicom/DicomResource.h"
#include "dicom/DicomStore.h"
#include "http/IRouteGroup.h"

#include "Cache/MemoryStringCache.h"

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

class DcmItem;

namespace KraleDevServer
{
  class DicomIndex;
  class InstanceFiles;
  class TagJsonWriter;

  class DicomRoutes : public IRouteGroup
  {
  public:
    DicomRoutes(DicomIndex& index, DicomStore& store, InstanceFiles& files)
        : index_(index), store_(store), files_(files)
    {
      instancesTags_.SetMaximumSize(INSTANCES_TAGS_CACHE_BYTES);
    }

    bool Handle(RestResponse& response, const RestRequest& request) override;

    // Called with the identifier of each instance that an upload adds (not of one already
    // stored), before the upload is answered.
    void SetStoredListener(std::function<void(const std::string& instanceId)> listener)
    {
      storedListener_ = std::move(listener);
    }

    // The JSON of one resource as "/patients/{id}" and the others answer it.
    static Json::Value DescribeResource(const DicomIndex& index, const DicomResource& resource);

    // Reads "ignore-length", "short" and "simplify" of a tags request into the writer. HttpError
    // 400 for an argument naming no tag.
    static void ConfigureWriter(TagJsonWriter& writer, const RestRequest& request);

  private:
    bool HandleLevel(RestResponse& response, const RestRequest& request, ResourceLevel level);
    bool HandleInstance(RestResponse& response, const RestRequest& request);
    void AnswerList(RestResponse& response, const RestRequest& request, ResourceLevel level);
    void AnswerUpload(RestResponse& response, const RestRequest& request);
    Json::Value DescribeUpload(const InstanceSummary& summary,
                               DicomStore::StoreResult result) const;
    void AnswerDelete(RestResponse& response, ResourceLevel level, const std::string& id);
    void AnswerLookup(RestResponse& response, const RestRequest& request);
    void AnswerInstancesTags(RestResponse& response, const RestRequest& request,
                             const std::string& seriesId);
    void AnswerTags(RestResponse& response, const RestRequest& request,
                    const std::string& instanceId);
    void AnswerMetadata(RestResponse& response, const RestRequest& request,
                        const std::string& instanceId);
    void AnswerContent(RestResponse& response, const RestRequest& request,
                       const std::string& instanceId);
    void AnswerFile(RestResponse& response, const std::string& instanceId);
    DicomResource GetResource(ResourceLevel level, const std::string& id) const;
    std::string DescribeInstancesTagsRequest(const RestRequest& request,
                                             const DicomResource& series) const;
    Json::Value WriteInstancesTags(const RestRequest& request, const DicomResource& series) const;

    // A viewer opens a series with its instances' tags: about 1 MB and 100 ms of parsing for 120
    // CT slices, asked again each time the series is opened.
    static const size_t INSTANCES_TAGS_CACHE_BYTES = 64 * 1024 * 1024;

    DicomIndex& index_;
    DicomStore& store_;
    InstanceFiles& files_;
    std::function<void(const std::string& instanceId)> storedListener_;
    // Answers by the request and the files of the series' instances, so that an upload or a
    // deletion in the series makes a new entry.
    Velkora::MemoryStringCache instancesTags_;
  };
} // namespace KraleDevServer
