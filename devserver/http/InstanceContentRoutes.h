// The routes that read the content of instances: "/instances/{id}/tags", "file", "metadata",
// "content" and "frames", and "/series/{id}/instances-tags" with its cache.
#pragma once

#include "dicom/DicomResource.h"

#include "Cache/MemoryStringCache.h"

#include <json/value.h>

#include <string>

namespace KraleDevServer
{
  class DicomIndex;
  class InstanceFiles;
  class RestRequest;
  class RestResponse;
  class TagJsonWriter;

  class InstanceContentRoutes
  {
  public:
    InstanceContentRoutes(DicomIndex& index, InstanceFiles& files) : index_(index), files_(files)
    {
      instancesTags_.SetMaximumSize(INSTANCES_TAGS_CACHE_BYTES);
    }

    // "/instances/{id}/{what}[/...]"; false for a route that is not one of these.
    bool Handle(RestResponse& response, const RestRequest& request);

    void AnswerInstancesTags(RestResponse& response, const RestRequest& request,
                             const std::string& seriesId);

    // Reads "ignore-length", "short" and "simplify" of a tags request into the writer. HttpError
    // 400 for an argument naming no tag.
    static void ConfigureWriter(TagJsonWriter& writer, const RestRequest& request);

  private:
    void AnswerTags(RestResponse& response, const RestRequest& request,
                    const std::string& instanceId);
    void AnswerMetadata(RestResponse& response, const RestRequest& request,
                        const std::string& instanceId);
    void AnswerContent(RestResponse& response, const RestRequest& request,
                       const std::string& instanceId);
    void AnswerFile(RestResponse& response, const std::string& instanceId);
    std::string DescribeInstancesTagsRequest(const RestRequest& request,
                                             const DicomResource& series) const;
    Json::Value WriteInstancesTags(const RestRequest& request, const DicomResource& series) const;

    // A viewer opens a series with its instances' tags: about 1 MB and 100 ms of parsing for 120
    // CT slices, asked again each time the series is opened.
    static const size_t INSTANCES_TAGS_CACHE_BYTES = 64 * 1024 * 1024;

    DicomIndex& index_;
    InstanceFiles& files_;
    // Answers by the request and the files of the series' instances, so that an upload or a
    // deletion in the series makes a new entry.
    Velkora::MemoryStringCache instancesTags_;
  };
} // namespace KraleDevServer
