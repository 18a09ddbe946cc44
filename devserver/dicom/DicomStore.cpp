// The DICOM folder: indexes its files at start, stores uploads in it, moves what the index drops
// into its trash.
#include "dicom/DicomStore.h"

#include "ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "http/HttpError.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace KraleDevServer
{
  const char* const DicomStore::TRASH_FOLDER = ".deleted";

  DicomStore::DicomStore(DicomIndex& index, const std::string& folder)
      : index_(index), folder_(folder)
  {
  }

  bool DicomStore::IndexFile(const std::string& path, uint64_t size)
  {
    std::string error;
    std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadFile(error, path, true);
    if (!file)
    {
      // Files that are not DICOM at all (notes, scripts) are skipped silently.
      if (error == DicomFileLoader::DescribeTooDeep())
        SERVER_LOG(Warning) << "Skipping " << path << ": " << error;
      return false;
    }

    InstanceSummary summary;
    if (!InstanceSummary::Extract(summary, error, *file))
    {
      SERVER_LOG(Warning) << "Skipping " << path << ": " << error;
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
      if (it->is_regular_file(statusError))
        files.push_back(it->path());
    }
    // The same folder gives the same winner among files of one SOP Instance UID on every start.
    std::sort(files.begin(), files.end());

    for (const fs::path& path : files)
    {
      std::error_code sizeError;
      const uint64_t size = fs::file_size(path, sizeError);
      if (!sizeError && IndexFile(path.string(), size))
        indexed++;
      else
        skipped++;
    }
    SERVER_LOG(Info) << "Indexed " << indexed << " DICOM instances from " << folder_ << " ("
                     << skipped << " files skipped)";
  }

  std::string DicomStore::WriteNewFile(const std::string& instanceId, const std::string& bytes)
  {
    // O_EXCL: an upload never replaces a file that is already in the folder, whatever it holds.
    for (int attempt = 0; attempt < 100; attempt++)
    {
      const std::string name =
          instanceId + (attempt == 0 ? std::string() : "-" + std::to_string(attempt)) + ".dcm";
      const std::string path = (std::filesystem::path(folder_) / name).string();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0)
      {
        if (errno == EEXIST)
          continue;
        throw HttpError(500, 14, "Cannot create " + name + ": " + std::strerror(errno));
      }

      size_t written = 0;
      while (written < bytes.size())
      {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
          continue;
        if (count <= 0)
        {
          const std::string reason = std::strerror(errno);
          ::close(fd);
          ::unlink(path.c_str());
          throw HttpError(500, 14, "Cannot write " + name + ": " + reason);
        }
        written += static_cast<size_t>(count);
      }
      if (::fsync(fd) != 0 || ::close(fd) != 0)
      {
        ::unlink(path.c_str());
        throw HttpError(500, 14, "Cannot write " + name);
      }
      return path;
    }
    throw HttpError(500, 14, "Cannot find a free file name for " + instanceId);
  }

  DicomStore::StoreResult DicomStore::Store(InstanceSummary& summary, const std::string& bytes)
  {
    std::string error;
    std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadBuffer(error, bytes);
    if (!file)
      throw HttpError(400, 15, "Cannot parse the uploaded DICOM file: " + error);
    if (!InstanceSummary::Extract(summary, error, *file))
      throw HttpError(400, 15, "Cannot store the uploaded DICOM file: " + error);

    std::lock_guard<std::mutex> lock(storeMutex_);
    if (index_.HasInstance(summary.GetInstanceId()))
      return StoreResult_AlreadyStored;

    summary.filePath = WriteNewFile(summary.GetInstanceId(), bytes);
    summary.fileSize = bytes.size();
    index_.Add(summary);
    SERVER_LOG(Info) << "Stored instance " << summary.GetInstanceId() << " in " << summary.filePath;
    return StoreResult_Success;
  }

  bool DicomStore::Delete(ResourceLevel level, const std::string& id)
  {
    std::vector<std::string> files;
    {
      std::lock_guard<std::mutex> lock(storeMutex_);
      if (!index_.Remove(files, level, id))
        return false;
    }
    for (const std::string& path : files)
      MoveToTrash(path);
    SERVER_LOG(Info) << "Deleted " << DicomResource::LevelName(level) << " " << id << " ("
                     << files.size() << " files moved to " << TRASH_FOLDER << ")";
    return true;
  }

  void DicomStore::MoveToTrash(const std::string& path)
  {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::path(folder_);
    fs::path relative = fs::path(path).lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
      relative = fs::path(path).filename(); // cannot happen: every indexed file is below the root

    const fs::path trash = root / TRASH_FOLDER;
    fs::path target = trash / relative;
    for (int attempt = 1; fs::exists(fs::symlink_status(target, error)) && attempt < 1000;
         attempt++)
      target = trash / relative.parent_path() /
               (relative.filename().string() + "-" + std::to_string(attempt));

    fs::create_directories(target.parent_path(), error);
    if (error || ::rename(path.c_str(), target.c_str()) != 0)
      SERVER_LOG(Warning) << "Cannot move " << path << " to " << target.string() << ": "
                          << (error ? error.message() : std::strerror(errno))
                          << " (it is out of the index until the next start)";
  }
} // namespace KraleDevServer
