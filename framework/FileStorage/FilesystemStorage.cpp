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
#include <sys/stat.h>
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

    // Makes `folder` if it is missing; with `sync`, a folder it makes reaches the device (its
    // entry is in its parent). False when the parent is missing: a remover took it away.
    bool MakeFolder(const boost::filesystem::path& folder, bool sync)
    {
      if (mkdir(folder.c_str(), 0777) == 0)
      {
        if (sync)
        {
          SyncFolder(folder.parent_path());
        }
        return true;
      }
      struct stat st;
      if (errno == EEXIST)
      {
        // A concurrent creator of the same folder is no failure, a file in its place is.
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        {
          return true;
        }
        throw VelkoraException(ErrorCode_DirectoryOverFile);
      }
      if (errno == ENOENT)
      {
        return false;
      }
      throw VelkoraException(ErrorCode_FileStorageCannotWrite);
    }

    bool WriteAll(int fd, const void* content, size_t size)
    {
      const char* data = reinterpret_cast<const char*>(content);
      while (size > 0)
      {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno != EINTR)
        {
          return false;
        }
        if (written > 0)
        {
          data += written;
          size -= static_cast<size_t>(written);
        }
      }
      return true;
    }

    // Only what the storage made itself is an attachment: a symbolic link named like one, or a
    // folder of the layout that is one, may lead anywhere on the machine.
    void CheckIsAttachment(const boost::filesystem::path& path)
    {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          lstat(path.parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          lstat(path.parent_path().parent_path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      {
        throw VelkoraException(ErrorCode_InexistentFile);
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
    // A folder may vanish while it is made or before the file is, when the remover of its last
    // attachment takes it away: it is then made again. Any other failure (a full disk, no
    // permission) lasts, and is raised at once.
    for (int attempt = 0; attempt < 100; attempt++)
    {
      if (!MakeFolder(path.parent_path().parent_path(), fsyncOnWrite_) ||
          !MakeFolder(path.parent_path(), fsyncOnWrite_))
      {
        continue;
      }
      const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0)
      {
        if (errno == ENOENT)
        {
          continue;
        }
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
      bool ok = WriteAll(fd, content, size) && (!fsyncOnWrite_ || fdatasync(fd) == 0);
      ok = (close(fd) == 0) && ok; // close() reports delayed write errors (NFS, quotas)
      if (!ok)
      {
        unlink(temporary.c_str());
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
      return temporary;
    }
    throw VelkoraException(ErrorCode_FileStorageCannotWrite);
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
      try
      {
        SyncFolder(path.parent_path());
      }
      catch (const VelkoraException&)
      {
        // Not known to be durable: reported as not stored, and nothing stays that would make a
        // second try collide with it.
        unlink(path.c_str());
        throw;
      }
    }
  }

  std::unique_ptr<IMemoryBuffer> FilesystemStorage::Read(const std::string& uuid,
                                                         FileContentType type)
  {
    const std::string path = GetPath(uuid);
    LOG(INFO) << "Reading attachment \"" << uuid << "\" of \"" << StorageLogging::GetTypeName(type)
              << "\" content type";

    std::string content;
    CheckIsAttachment(path);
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
    CheckIsAttachment(path);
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
    const std::string path = GetPath(uuid);
    CheckIsAttachment(path);
    return SystemToolbox::GetFileSize(path);
  }

  void FilesystemStorage::ListAllFiles(std::set<std::string>& result) const
  {
    result.clear();
    const boost::filesystem::path root(root_);
    for (boost::filesystem::recursive_directory_iterator it(root), end; it != end; ++it)
    {
      const boost::filesystem::path& p = it->path();
      const std::string name = p.filename().string();
      if (boost::filesystem::is_regular_file(it->symlink_status()) && Toolbox::IsUuid(name) &&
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
