// The REST routes over the DICOM resources: lists, resources, their parents and children, and UID
// lookup; the reading of instances' content and the changes go to their own route classes.
#pragma once

#include "dicom/DicomResource.h"
#include "http/DicomChangeRoutes.h"
#include "http/IRouteGroup.h"
#include "http/InstanceContentRoutes.h"

#include <functional>
#include <string>

namespace KraleDevServer
{
  class DicomIndex;
  class DicomStore;
  class InstanceFiles;

  class DicomRoutes : public IRouteGroup
  {
  public:
    DicomRoutes(DicomIndex& index, DicomStore& store, InstanceFiles& files)
        : index_(index), changes_(index, store), content_(index, files)
    {
    }

    bool Handle(RestResponse& response, const RestRequest& request) override;

    // Called with the identifier of each instance that an upload adds (not of one already
    // stored), before the upload is answered.
    void SetStoredListener(std::function<void(const std::string& instanceId)> listener)
    {
      changes_.SetStoredListener(std::move(listener));
    }

  private:
    bool HandleLevel(RestResponse& response, const RestRequest& request, ResourceLevel level);
    void AnswerList(RestResponse& response, const RestRequest& request, ResourceLevel level);
    void AnswerLookup(RestResponse& response, const RestRequest& request);

    DicomIndex& index_;
    DicomChangeRoutes changes_;
    InstanceContentRoutes content_;
  };
} // namespace KraleDevServer
