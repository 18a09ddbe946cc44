// The DICOM folder: indexes its files at start, stores uploads in it, moves what the index drops
// into its trash.
#pragma once

#include "dicom/DicomIndex.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace KraleDevServer
{
  class DicomStore
  {
  public:
    // `folder` must exist; it is where uploads go. The index is filled by `Scan`.
    DicomStore(DicomIndex& index, const std::string& folder);

    // Indexes every DICOM file below the folder (symbolic links to directories are not followed).
    // Files that are not DICOM, or lack the identifying UIDs, are skipped with a warning; so are
    // symbolic links to files outside the folder, unless SetFollowSymlinks: a link is an easy way
    // to have the server serve any file of the machine. Temporary files of uploads untouched for an
    // hour (left by a server that was killed) are removed.
    void Scan();

    void SetFollowSymlinks(bool follow) { followSymlinks_ = follow; }

    enum StoreResult
    {
      StoreResult_Success,
      StoreResult_AlreadyStored
    };

    // Stores the bytes of an uploaded DICOM file under a name derived from its identifier only.
    // Throws HttpError 400 for bytes that are not a usable DICOM file, 500 when writing fails.
    StoreResult Store(InstanceSummary& summary, const std::string& bytes);

    // The same for an upload already written to `temporaryPath` (see CreateTemporaryFile), which
    // is renamed into place, or removed when the instance is not stored.
    StoreResult StoreFile(InstanceSummary& summary, const std::string& temporaryPath);

    // A new empty file in the DICOM folder, hidden from Scan, that a body may be written to before
    // StoreFile renames it: an upload is never held in memory, nor visible under its name before
    // it is whole. Throws HttpError 500 when it cannot be created.
    std::string CreateTemporaryFile() const;

    // Moves the files of a resource's instances into the folder's TRASH_FOLDER, keeping their
    // paths below the DICOM folder, and removes from the index those that moved or were already
    // gone: the folder is the user's own, and one click in the explorer must not destroy files
    // that may exist nowhere else. The trash is never indexed, so the resource stays gone after a
    // restart, and nothing in it is ever overwritten. False for an unknown resource; throws
    // HttpError 404 when every file was already gone, 500 when a file cannot be moved (it then
    // stays indexed) or when TRASH_FOLDER is not a real directory of the DICOM folder.
    bool Delete(ResourceLevel level, const std::string& id);

    static const char* const TRASH_FOLDER;     // ".deleted"
    static const char* const TEMPORARY_PREFIX; // ".krale-upload-", names Scan skips

    const std::string& GetFolder() const { return folder_; }

  private:
    enum MoveResult
    {
      MoveResult_Moved,
      MoveResult_Gone,
      MoveResult_Failed
    };

    bool IndexFile(const std::string& path, uint64_t size);
    StoreResult StoreLocked(InstanceSummary& summary, const std::string& temporaryPath);
    void CollectInstances(std::vector<DicomResource>& instances, ResourceLevel level,
                          const std::string& id) const;
    std::string OpenTrash() const;
    MoveResult MoveToTrash(std::string& reason, const std::string& path,
                           const std::string& trash) const;

    bool IsOutsideLink(const std::filesystem::path& path) const;
    void RemoveIfStale(const std::filesystem::path& path) const;

    DicomIndex& index_;
    std::string folder_;
    bool followSymlinks_ = false;
    std::mutex storeMutex_; // one upload at a time: the check for a known instance and the write go
                            // together
  };
} // namespace KraleDevServer
