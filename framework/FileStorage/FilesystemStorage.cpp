// The storage area on disk. An attachment is written whole to a hidden temporary file beside its
// final place, then linked there: link() never replaces an existing file, so two creators of the
// same UUID cannot overwrite each other, and a crash before the link leaves only a file that no
// read or listing ever takes for an attachment.
#include "FileStorage/FilesystemStorage.h"

#include "Core/VelkoraException.h"
#include "FileStorage/StorageLogging.h"
#include "FileStorage/StringMemoryBuffer.h"
#include "Logging/Logging.h"
#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Velkora
{
  namespace
  {
    // The directory entry made by link() reaches the device only with the folder's own sync.
    void SyncFolder(const boost::filesystem::path& folder)
    {
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0 || fsync(fd) != 0)
      {
        if (fd >= 0)
        {
          close(fd);
        }
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
      close(fd);
    }

    void MakeParentFolder(const boost::filesystem::path& folder)
    {
      boost::system::error_code ec;
      if (boost::filesystem::exists(folder, ec))
      {
        if (!boost::filesystem::is_directory(folder, ec))
        {
          throw VelkoraException(ErrorCode_DirectoryOverFile);
        }
        return;
      }
      // A concurrent creator of the same folder is no failure: only its absence afterwards is.
      boost::filesystem::create_directories(folder, ec);
      if (!boost::filesystem::is_directory(folder, ec))
      {
        throw VelkoraException(ErrorCode_FileStorageCannotWrite);
      }
    }

    // Removes an empty folder; a folder that still holds something, or is gone, stays as it is.
    void RemoveFolderIfEmpty(const boost::filesystem::path& folder)
    {
      rmdir(folder.c_str());
    }
  } // namespace

  boost::filesystem::path FilesystemStorage::WriteTemporary(const boost::filesystem::path& path,
                                                            const void* content, size_t size) const
  {
    // Hidden, and not named as a UUID: never listed or read as an attachment.
    const boost::filesystem::path temporary =
        path.parent_path() / ("." + path.filename().string() + ".tmp-" + Toolbox::GenerateUuid());

    // A folder may vanish while it is made or before the write, when the remover of its last
    // attachment takes it away: it is then made again.
    for (int attempt = 0;; attempt++)
    {
      try
      {
        MakeParentFolder(path.parent_path());
        SystemToolbox::WriteFile(content, size, temporary.string(), fsyncOnWrite_);
        return temporary;
      }
      catch (const VelkoraException& e)
      {
        unlink(temporary.c_str());
        // Whether the folder is there now tells nothing: another creator may have made it again
        // since. A few attempts tell a race from a lasting failure (a full disk).
        if (attempt >= 10 || e.GetErrorCode() == ErrorCode_DirectoryOverFile)
        {
          throw;
        }
      }
    }
  }

  std::string FilesystemStorage::GetPath(const std::string& uuid) const
  {
    if (!Toolbox::IsUuid(uuid))
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return (boost::filesystem::path(root_) / uuid.substr(0, 2) / uuid.substr(2, 2) / uuid).string();
  }

  FilesystemStorage::FilesystemStorage(const std::string& root) : FilesystemStorage(root, false) {}

  FilesystemStorage::FilesystemStorage(const std::string& root, bool fsyncOnWrite)
      : root_(root), fsyncOnWrite_(fsyncOnWrite)
  {
    SystemToolbox::MakeDirectory(root);
  }

  void FilesystemStorage::Create(const std::string& uuid, const void* content, size_t size,
                                 FileContentType type)
  {
    const boost::filesystem::path path(GetPath(uuid));
    LOG(INFO) << "Creating attachment \"" << uuid << "\" of \"" << StorageLogging::GetTypeName(type)
              << "\" type (size: " << StorageLogging::FormatSizeInKilobytes(size) << ")";

    if (SystemToolbox::IsExistingFile(path.string()))
    {
      throw VelkoraException(ErrorCode_InternalError);
    }
    const boost::filesystem::path temporary = WriteTemporary(path, content, size);

    const int linked = link(temporary.c_str(), path.c_str());
    const int linkError = errno;
    unlink(temporary.c_str());
    if (linked != 0)
    {
      // EEXIST: another creator of the same UUID came first, and its file stays.
      throw VelkoraException(linkError == EEXIST ? ErrorCode_InternalError
                                                 : ErrorCode_FileStorageCannotWrite);
    }
    if (fsyncOnWrite_)
    {
      SyncFolder(path.parent_path());
    }
  }

  std::unique_ptr<IMemoryBuffer> FilesystemStorage::Read(const std::string& uuid,
                                                         FileContentType type)
  {
    const std::string path = GetPath(uuid);
    LOG(INFO) << "Reading attachment \"" << uuid << "\" of \"" << StorageLogging::GetTypeName(type)
              << "\" content type";

    std::string content;
    SystemToolbox::ReadFile(content, path);
    return StringMemoryBuffer::CreateFromSwap(content);
  }

  std::unique_ptr<IMemoryBuffer> FilesystemStorage::ReadRange(const std::string& uuid,
                                                              FileContentType type, uint64_t start,
                                                              uint64_t end)
  {
    const std::string path = GetPath(uuid);
    LOG(INFO) << "Reading attachment \"" << uuid << "\" of \"" << StorageLogging::GetTypeName(type)
              << "\" content type (range from " << start << " to " << end << ")";

    std::string content;
    SystemToolbox::ReadFileRange(content, path, start, end, true);
    return StringMemoryBuffer::CreateFromSwap(content);
  }

  void FilesystemStorage::Remove(const std::string& uuid, FileContentType type)
  {
    const boost::filesystem::path path(GetPath(uuid));
    LOG(INFO) << "Deleting attachment \"" << uuid << "\" of type " << static_cast<int>(type);

    // Only a missing file (never stored, or removed by a concurrent remover) is no error: a file
    // that cannot be removed must not look removed.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
    {
      throw VelkoraException(errno == EISDIR ? ErrorCode_RegularFileExpected
                                             : ErrorCode_FileStorageCannotWrite);
    }
    RemoveFolderIfEmpty(path.parent_path());
    RemoveFolderIfEmpty(path.parent_path().parent_path());
  }

  uint64_t FilesystemStorage::GetSize(const std::string& uuid) const
  {
    return SystemToolbox::GetFileSize(GetPath(uuid));
  }

  void FilesystemStorage::ListAllFiles(std::set<std::string>& result) const
  {
    result.clear();
    const boost::filesystem::path root(root_);
    for (boost::filesystem::recursive_directory_iterator it(root), end; it != end; ++it)
    {
      const boost::filesystem::path& p = it->path();
      const std::string name = p.filename().string();
      if (boost::filesystem::is_regular_file(it->status()) && Toolbox::IsUuid(name) &&
          p.parent_path().filename().string() == name.substr(2, 2) &&
          p.parent_path().parent_path().filename().string() == name.substr(0, 2) &&
          boost::filesystem::equivalent(p.parent_path().parent_path().parent_path(), root))
      {
        result.insert(name);
      }
    }
  }

  void FilesystemStorage::Clear()
  {
    std::set<std::string> uuids;
    ListAllFiles(uuids);
    for (const std::string& uuid : uuids)
    {
      Remove(uuid, FileContentType_Unknown);
    }
  }

  uint64_t FilesystemStorage::GetCapacity() const
  {
    return boost::filesystem::space(root_).capacity;
  }

  uint64_t FilesystemStorage::GetAvailableSpace() const
  {
    return boost::filesystem::space(root_).available;
  }
} // namespace Velkora
