// Opens the file of an indexed instance: for routes (parsed) and for plug-ins (raw bytes).
#pragma once

#include "dicom/DicomResource.h"
#include "dicom/IDicomSource.h"

#include <memory>
#include <string>

class DcmFileFormat;

namespace KraleDevServer
{
  class DicomIndex;

  class InstanceFiles : public IDicomSource
  {
  public:
    explicit InstanceFiles(const DicomIndex& index) : index_(index) {}

    // The index entry of an instance; HttpError 404 for an unknown identifier.
    DicomResource GetInstance(const std::string& instanceId) const;

    // Parses the instance's file, its texts converted to UTF-8. HttpError 404 for an unknown
    // identifier or an instance being deleted, 500 when its file is there but cannot be read.
    std::unique_ptr<DcmFileFormat> Load(DicomResource& instance,
                                        const std::string& instanceId) const;

    bool ReadInstanceFile(std::string& bytes, const std::string& instanceId) override;

  private:
    // Whether a file that could not be read is gone with its instance's deletion.
    bool IsGone(const DicomResource& instance) const;

    const DicomIndex& index_;
  };
} // namespace KraleDevServer
