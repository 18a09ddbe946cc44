// The DICOM folder: indexes its files at start, stores uploads in it, deletes what the index drops.
#pragma once

#include "DicomIndex.h"

#include <mutex>
#include <string>

namespace KraleDevServer
{
  class DicomStore
  {
  public:
    // `folder` must exist; it is where uploads go. The index is filled by `Scan`.
    DicomStore(DicomIndex& index, const std::string& folder);

    // Indexes every DICOM file below the folder (symbolic links to directories are not followed).
    // Files that are not DICOM, or lack the identifying UIDs, are skipped with a warning.
    void Scan();

    enum StoreResult
    {
      StoreResult_Success,
      StoreResult_AlreadyStored
    };

    // Stores the bytes of an uploaded DICOM file under a name derived from its identifier only.
    // Throws HttpError 400 for bytes that are not a usable DICOM file, 500 when writing fails.
    StoreResult Store(InstanceSummary& summary, const std::string& bytes);

    // Removes a resource and deletes the files of its instances. False for an unknown resource.
    bool Delete(ResourceLevel level, const std::string& id);

    const std::string& GetFolder() const { return folder_; }

  private:
    bool IndexFile(const std::string& path, uint64_t size);
    std::string WriteNewFile(const std::string& instanceId, const std::string& bytes);

    DicomIndex& index_;
    std::string folder_;
    std::mutex storeMutex_; // one upload at a time: the check for a known instance and the write go
                            // together
  };
} // namespace KraleDevServer
