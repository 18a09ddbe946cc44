// A DICOM instance that the server lends to a callback while it processes it.
#pragma once

#include "VelkoraPluginInterface.h"

#include <json/value.h>

#include <string>

namespace VelkoraPlugins
{
  // Borrows the handle: destruction gives nothing back, the server keeps the instance.
  class DicomInstance
  {
  private:
    bool toFree_;
    const VelkoraPluginDicomInstance* instance_;

  public:
    explicit DicomInstance(const VelkoraPluginDicomInstance* instance);

    DicomInstance(const DicomInstance&) = delete;
    DicomInstance& operator=(const DicomInstance&) = delete;

    // Service 4000: the application entity title of the peer that sent the instance.
    // ErrorCode_Plugin when the server gives none.
    std::string GetRemoteAet() const;

    // Service 4003: the instance as the server's full tag JSON.
    void GetJson(Json::Value& target) const;

    // Service 4004: the same, keyed by tag names.
    void GetSimplifiedJson(Json::Value& target) const;
  };
} // namespace VelkoraPlugins
