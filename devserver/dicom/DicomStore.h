// The DICOM folder: indexes its files at start, stores uploads in it, moves what the index drops
// into its trash.
#pragma once

#include "dicom/DicomIndex.h"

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

    // Removes a resource from the index and moves the files of its instances into the folder's
    // TRASH_FOLDER, keeping their paths below the DICOM folder: the folder is the user's own, and
    // one click in the explorer must not destroy files that may exist nowhere else. The trash is
    // never indexed, so the resource stays gone after a restart. False for an unknown resource.
    bool Delete(ResourceLevel level, const std::string& id);

    static const char* const TRASH_FOLDER; // ".deleted"

    const std::string& GetFolder() const { return folder_; }

  private:
    bool IndexFile(const std::string& path, uint64_t size);
    std::string WriteNewFile(const std::string& instanceId, const std::string& bytes);
    void MoveToTrash(const std::string& path);

    DicomIndex& index_;
    std::string folder_;
    std::mutex storeMutex_; // one upload at a time: the check for a known instance and the write go
                            // together
  };
} // namespace KraleDevServer
