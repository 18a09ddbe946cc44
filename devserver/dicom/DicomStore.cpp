// The DICOM folder: indexes its files at start, stores uploads in it, moves what the index drops
// into its trash.
#include "dicom/DicomStore.h"

#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/IsolatedParse.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace KraleDevServer
{
  // Keeps the DICOM folder and the index in step. Scan walks the folder and passes each candidate
  // to IndexFile. Store writes its bytes to a temporary file and hands that to StoreFile, which
  // runs StoreLocked and removes the temporary file unless it was stored. Delete collects a
  // resource's instances from the index, moves their files with MoveToTrash, and drops an entry
  // only once its file is moved or gone. storeMutex_ covers the check, rename and index change of
  // an upload, and the whole of a deletion; Scan does not take it.
  const char* const DicomStore::TRASH_FOLDER = ".deleted";
  const char* const DicomStore::TEMPORARY_PREFIX = ".krale-upload-";

  namespace
  {
    // Renames without ever replacing `target`: false with errno EEXIST when it exists. Where the
    // file system cannot refuse atomically (EINVAL), a hard link does the same.
    bool RenameNoReplace(const std::string& source, const std::string& target)
    {
      // The outcome is reported through errno as well: both callers read EEXIST as "try the next
      // name" and anything else as final, so no call that may change errno belongs between a
      // failure here and their test.
      if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
      if (errno != EINVAL)
        return false;
      // link() also fails with EEXIST when the target exists, so callers see the same errno on
      // both paths. For a moment the file has both names.
      if (::link(source.c_str(), target.c_str()) != 0)
        return false;
      ::unlink(source.c_str());
      return true;
    }

    bool IsTemporaryName(const std::filesystem::path& path)
    {
      return path.filename().string().rfind(DicomStore::TEMPORARY_PREFIX, 0) == 0;
    }

    bool HasDicomPreamble(const std::string& path)
    {
      // 128 bytes of preamble plus the four of "DICM". A shorter or unreadable file gives a
      // shorter string, cut to what was really read, so the check never sees the zero padding as
      // file content.
      std::string start(132, '\0');
      std::ifstream stream(path, std::ios::binary);
      stream.read(&start[0], static_cast<std::streamsize>(start.size()));
      start.resize(static_cast<size_t>(stream.gcount()));
      return DicomFileLoader::HasDicomPreamble(start);
    }

    const char* const CT_IMAGE_STORAGE = "1.2.840.10008.5.1.4.1.1.2";

    std::string WithCounter(const std::string& name, unsigned long counter)
    {
      // Counter 0 keeps the plain name, so the first try is the natural one: "a", then "a-1",
      // "a-2".
      return counter == 0 ? name : name + "-" + std::to_string(counter);
    }
  } // namespace

  DicomStore::DicomStore(DicomIndex& index, const std::string& folder)
      : index_(index), folder_(folder)
  {
  }

  bool DicomStore::IndexFile(const std::string& path, uint64_t size)
  {
    std::string error;
    std::unique_ptr<DcmFileFormat> file;
    if (IsolatedParse::Survives(error, path, true))
      file = DicomFileLoader::LoadFile(error, path, true);
    if (!file)
    {
      // Named even when it is no DICOM file at all: a user looking for a missing study must find
      // out which file was left out, and why.
      SERVER_LOG(Warning) << "Skipping " << path << ": " << error;
      return false;
    }

    InstanceSummary summary;
    if (!InstanceSummary::Extract(summary, error, *file))
    {
      SERVER_LOG(Warning) << "Skipping " << path << ": " << error;
      return false;
    }
    // A CT slice that does not read whole (a truncated file) would fail its whole series' answers
    // later: it is left out now, like any file that cannot be read.
    if (summary.sopClassUid == CT_IMAGE_STORAGE &&
        DicomFileLoader::LoadFile(error, path, false) == nullptr)
    {
      SERVER_LOG(Warning) << "Skipping " << path << ": its pixel data cannot be read (" << error
                          << ")";
      return false;
    }
    summary.filePath = path;
    summary.fileSize = size;
    if (index_.Add(summary) == DicomIndex::AddResult_AlreadyStored)
    {
      SERVER_LOG(Warning) << "Skipping " << path << ": SOP Instance UID " << summary.sopInstanceUid
                          << " is already indexed from another file";
      return false;
    }
    return true;
  }

  bool DicomStore::IsOutsideLink(const std::filesystem::path& path) const
  {
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status looks at the entry itself, where status would follow the link and never
    // report one. Ordinary files leave here without the cost of resolving paths.
    if (followSymlinks_ || !fs::is_symlink(fs::symlink_status(path, error)))
      return false;
    const fs::path target = fs::canonical(path, error);
    // The root is resolved too, since the folder may itself be reached through a link; comparing a
    // resolved target with an unresolved root would put inside files outside.
    const fs::path root = fs::canonical(folder_, error);
    const fs::path relative = target.lexically_relative(root);
    // Compared by path component, not by text. With root /data/dicom, a target /data/dicom/a/x.dcm
    // gives "a/x.dcm" and is kept, while /data/dicom2/x.dcm gives "../dicom2/x.dcm" and is
    // skipped, although its text starts with the root's.
    if (!error && !relative.empty() && *relative.begin() != "..")
      return false;
    SERVER_LOG(Warning) << "Skipping " << path.string() << ": a symbolic link to "
                        << target.string()
                        << ", outside the DICOM folder (--follow-symlinks indexes it)";
    return true;
  }

  void DicomStore::RemoveIfStale(const std::filesystem::path& path) const
  {
    // An upload in progress writes its file all the time; one untouched for an hour was left by
    // a server that was killed (a running one removes its own on every path).
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error || fs::file_time_type::clock::now() - written < std::chrono::hours(1))
      return;
    if (fs::remove(path, error))
      SERVER_LOG(Warning) << "Removed " << path.string()
                          << ", the temporary file of an upload that a stopped server left";
  }

  void DicomStore::Scan()
  {
    namespace fs = std::filesystem;
    size_t indexed = 0, skipped = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(folder_, fs::directory_options::skip_permission_denied,
                                        error);
    if (error)
    {
      SERVER_LOG(Error) << "Cannot read the DICOM folder " << folder_ << ": " << error.message();
      return;
    }

    std::vector<fs::path> files;
    for (; it != fs::recursive_directory_iterator(); it.increment(error))
    {
      if (error)
        break;
      if (it.depth() == 0 && it->path().filename() == TRASH_FOLDER)
      {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code statusError;
      if (it->is_regular_file(statusError) && IsTemporaryName(it->path()))
        RemoveIfStale(it->path());
      else if (it->is_regular_file(statusError) && !IsOutsideLink(it->path()))
        files.push_back(it->path());
    }
    // The same folder gives the same winner among files of one SOP Instance UID on every start.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files)
    {
      std::error_code sizeError;
      const uint64_t size = fs::file_size(path, sizeError);
      if (sizeError)
        SERVER_LOG(Warning) << "Skipping " << path.string() << ": " << sizeError.message();
      if (!sizeError && IndexFile(path.string(), size))
        indexed++;
      else
        skipped++;
    }
    SERVER_LOG(Info) << "Indexed " << indexed << " DICOM instances from " << folder_ << " ("
                     << skipped << " files skipped)";
  }

  std::string DicomStore::CreateTemporaryFile() const
  {
    // Created in the DICOM folder itself, so that the later rename stays within one directory and
    // needs no copy. mkostemp replaces the six X in place, which makes the string the real name.
    std::string path =
        (std::filesystem::path(folder_) / (std::string(TEMPORARY_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkostemp(&path[0], O_CLOEXEC);
    if (fd < 0)
      throw HttpError(500, 14,
                      "Cannot create a temporary file in " + folder_ + ": " + std::strerror(errno));
    ::close(fd);
    return path;
  }

  DicomStore::StoreResult DicomStore::Store(InstanceSummary& summary, const std::string& bytes)
  {
    const std::string path = CreateTemporaryFile();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    size_t written = 0;
    while (fd >= 0 && written < bytes.size())
    {
      // write() may take only part of the data: if 60,000 of 100,000 bytes go through, the next
      // turn starts at offset 60,000 with 40,000 left.
      const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        break;
      written += static_cast<size_t>(count);
    }
    const std::string reason = std::strerror(errno);
    // The order matters: close() runs only for a valid descriptor, and then in every case, before
    // the byte count is compared. An empty upload passes here and is refused by StoreLocked as no
    // DICOM file.
    if (fd < 0 || ::close(fd) != 0 || written < bytes.size())
    {
      ::unlink(path.c_str());
      throw HttpError(500, 14, "Cannot write the upload to " + path + ": " + reason);
    }
    return StoreFile(summary, path);
  }

  DicomStore::StoreResult DicomStore::StoreFile(InstanceSummary& summary,
                                                const std::string& temporaryPath)
  {
    try
    {
      // On success the rename has already taken the temporary name away; on every other way out,
      // exceptions included, the file is still this method's to remove.
      const StoreResult result = StoreLocked(summary, temporaryPath);
      if (result != StoreResult_Success)
        ::unlink(temporaryPath.c_str());
      return result;
    }
    catch (...)
    {
      ::unlink(temporaryPath.c_str());
      throw;
    }
  }

  DicomStore::StoreResult DicomStore::StoreLocked(InstanceSummary& summary,
                                                  const std::string& temporaryPath)
  {
    // DCMTK leaves long values (the pixels) in the file while it parses the whole of it.
    std::string error;
    std::unique_ptr<DcmFileFormat> file;
    if (!HasDicomPreamble(temporaryPath))
      error = "not a DICOM file (no \"DICM\" after the 128-byte preamble)";
    else if (IsolatedParse::Survives(error, temporaryPath, false))
      file = DicomFileLoader::LoadFile(error, temporaryPath, false);
    if (!file)
      throw HttpError(400, 15, "Cannot parse the uploaded DICOM file: " + error);
    if (!InstanceSummary::Extract(summary, error, *file))
      throw HttpError(400, 15, "Cannot store the uploaded DICOM file: " + error);

    const int fd = ::open(temporaryPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
    {
      const std::string reason = std::strerror(errno);
      if (fd >= 0)
        ::close(fd);
      throw HttpError(500, 14, "Cannot write " + temporaryPath + ": " + reason);
    }
    ::close(fd);

    std::lock_guard<std::mutex> lock(storeMutex_);
    if (index_.HasInstance(summary.GetInstanceId()))
      return StoreResult_AlreadyStored;

    // Never over a file that is already in the folder, whatever it holds.
    for (unsigned long counter = 0;; counter++)
    {
      const std::string path = (std::filesystem::path(folder_) /
                                (WithCounter(summary.GetInstanceId(), counter) + ".dcm"))
                                   .string();
      if (RenameNoReplace(temporaryPath, path))
      {
        std::error_code sizeError;
        summary.filePath = path;
        summary.fileSize = std::filesystem::file_size(path, sizeError);
        break;
      }
      if (errno != EEXIST)
        throw HttpError(500, 14,
                        "Cannot store the upload as " + path + ": " + std::strerror(errno));
    }
    index_.Add(summary);
    SERVER_LOG(Info) << "Stored instance " << summary.GetInstanceId() << " in " << summary.filePath;
    return StoreResult_Success;
  }

  void DicomStore::CollectInstances(std::vector<DicomResource>& instances, ResourceLevel level,
                                    const std::string& id) const
  {
    DicomResource resource;
    // An unknown identifier adds nothing, which Delete takes as an unknown resource when the list
    // stays empty.
    if (!index_.Lookup(resource, level, id))
      return;
    if (level == ResourceLevel_Instance)
      instances.push_back(resource);
    for (const std::string& child : resource.children)
      CollectInstances(instances, static_cast<ResourceLevel>(level + 1), child);
  }

  bool DicomStore::Delete(ResourceLevel level, const std::string& id)
  {
    std::lock_guard<std::mutex> lock(storeMutex_);
    std::vector<DicomResource> instances;
    CollectInstances(instances, level, id);
    if (instances.empty())
      return false;
    // Opened before anything is moved or removed: if it throws, files and index are unchanged.
    const std::string trash = OpenTrash();

    size_t moved = 0, gone = 0, failed = 0;
    std::string failure;
    for (const DicomResource& instance : instances)
    {
      std::string reason;
      const MoveResult result = MoveToTrash(reason, instance.filePath, trash);
      if (result == MoveResult_Failed)
      {
        failed++;
        if (failure.empty())
          failure = reason;
        // The entry stays indexed with its file in place, and the remaining instances are still
        // tried, so a deletion can be partial.
        continue;
      }
      (result == MoveResult_Moved) ? moved++ : gone++;
      std::vector<std::string> files;
      // Removing instance by instance is enough: the index drops parents left empty, so the study
      // disappears with its last instance.
      index_.Remove(files, ResourceLevel_Instance, instance.id);
    }

    const std::string what = std::string(DicomResource::LevelName(level)) + " " + id;
    LogEntry(failed == 0 ? LogLevel_Info : LogLevel_Error, "server")
        << (failed == 0 ? "Deleted " : "Could not delete ") << what << " (" << moved
        << " files moved to " << TRASH_FOLDER << ", " << gone << " already gone, " << failed
        << " failed" << (failure.empty() ? "" : ": " + failure) << ")";
    if (failed > 0)
      throw HttpError(500, 14,
                      "Cannot delete " + what + ": " + failure + " (" + std::to_string(failed) +
                          " of " + std::to_string(instances.size()) + " files are still there)");
    // Reached without failures, so zero moved means all were gone. Their entries are already
    // removed, and a repeated request returns false.
    if (moved == 0)
      throw HttpError(404, 13, "The files of " + what + " are no longer in the DICOM folder");
    return true;
  }

  std::string DicomStore::OpenTrash() const
  {
    namespace fs = std::filesystem;
    const fs::path trash = fs::path(folder_) / TRASH_FOLDER;
    std::error_code error;
    // Examines the entry itself, so a link to a directory is refused too. When nothing is there,
    // create_directory sets the error tested below.
    const fs::file_status status = fs::symlink_status(trash, error);
    if (!fs::exists(status))
      fs::create_directory(trash, error);
    else if (!fs::is_directory(status))
      throw HttpError(500, 14,
                      "The trash " + trash.string() +
                          " is not a directory of the DICOM folder (a symbolic link or a file): "
                          "nothing was deleted");
    if (error)
      throw HttpError(500, 14,
                      "Cannot create the trash " + trash.string() + ": " + error.message());
    return trash.string();
  }

  DicomStore::MoveResult DicomStore::MoveToTrash(std::string& reason, const std::string& path,
                                                 const std::string& trash) const
  {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(folder_);
    fs::path relative = fs::path(path).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
      relative = fs::path(path).filename(); // cannot happen: every indexed file is below the root

    std::error_code error;
    // The link itself counts as the file, so a dangling link is still moved rather than reported
    // gone.
    if (!fs::exists(fs::symlink_status(path, error)))
      return MoveResult_Gone;

    // Real directories all the way down: a symbolic link in the trash would take files out of it.
    fs::path folder = trash;
    // For a/b/x.dcm this creates a, then a/b, in the trash; a file directly in the folder has no
    // parent part and skips the loop.
    for (const fs::path& part : relative.parent_path())
    {
      folder /= part;
      const fs::file_status status = fs::symlink_status(folder, error);
      if (!fs::exists(status))
        fs::create_directory(folder, error);
      else if (!fs::is_directory(status))
      {
        reason = folder.string() + " is not a directory";
        return MoveResult_Failed;
      }
      if (error)
      {
        reason = "cannot create " + folder.string() + ": " + error.message();
        return MoveResult_Failed;
      }
    }

    for (unsigned long counter = 0;; counter++)
    {
      // The counter follows the whole file name here: x.dcm, then x.dcm-1.
      const fs::path target = folder / WithCounter(relative.filename().string(), counter);
      if (RenameNoReplace(path, target.string()))
        return MoveResult_Moved;
      if (errno == EEXIST)
        continue;
      // The file may vanish after the check above. ENOENT alone could also mean a missing target
      // folder, hence the second look at the source.
      if (errno == ENOENT && !fs::exists(fs::symlink_status(path, error)))
        return MoveResult_Gone;
      reason = "cannot move " + path + " to " + target.string() + ": " + std::strerror(errno);
      return MoveResult_Failed;
    }
  }
} // namespace KraleDevServer
