// A storage area on disk: root/ab/cd/abcd...uuid, one file per attachment, no extension.
#pragma once

#include "FileStorage/IStorageArea.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace Velkora
{
  // Holds no lock: concurrent operations, on different UUIDs or the same one, are made safe by
  // the file system. An attachment appears whole or not at all, and never replaces another.
  class FilesystemStorage : public IStorageArea
  {
  private:
    std::string root_;
    bool fsyncOnWrite_;

    // ErrorCode_ParameterOutOfRange unless `uuid` is a UUID, so that no name can leave the root.
    std::string GetPath(const std::string& uuid) const;

    // The bytes in a temporary file beside `path`, whose folders it makes; returns its path.
    boost::filesystem::path WriteTemporary(const boost::filesystem::path& path, const void* content,
                                           size_t size) const;

  public:
    // Creates the root folder if missing.
    explicit FilesystemStorage(const std::string& root);

    // With `fsyncOnWrite`, an attachment has reached the storage device when Create returns,
    // with every folder Create made for it; if that cannot be made sure of, Create fails and
    // leaves no attachment.
    FilesystemStorage(const std::string& root, bool fsyncOnWrite);

    // ErrorCode_InternalError if the UUID exists already (the first file stays untouched);
    // ErrorCode_DirectoryOverFile or ErrorCode_FileStorageCannotWrite if its folders cannot be
    // made; ErrorCode_CannotWriteFile if the bytes cannot be written.
    void Create(const std::string& uuid, const void* content, size_t size,
                FileContentType type) override;

    std::unique_ptr<IMemoryBuffer> Read(const std::string& uuid, FileContentType type) override;

    // ErrorCode_ParameterOutOfRange for a range beyond the end of the file.
    std::unique_ptr<IMemoryBuffer> ReadRange(const std::string& uuid, FileContentType type,
                                             uint64_t start, uint64_t end) override;

    bool HasReadRange() const override { return true; }

    // A missing attachment is not an error; any other failure to remove it is. The two folders
    // above it go once they are empty.
    void Remove(const std::string& uuid, FileContentType type) override;

    uint64_t GetSize(const std::string& uuid) const;

    // The UUIDs of every attachment where this storage would put it; anything else is ignored,
    // symbolic links included (reads refuse them too: they may lead anywhere).
    void ListAllFiles(std::set<std::string>& result) const;

    void Clear();

    // Of the file system that holds the root, in bytes.
    uint64_t GetCapacity() const;

    uint64_t GetAvailableSpace() const;
  };
} // namespace Velkora
