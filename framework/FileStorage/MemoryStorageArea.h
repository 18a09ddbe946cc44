// A storage area in memory, for tests and for servers that keep nothing on disk.
#pragma once

#include "FileStorage/IStorageArea.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velkora
{
  // Thread-safe: every operation holds the one mutex.
  class MemoryStorageArea : public IStorageArea
  {
  private:
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<std::string>> content_;

  public:
    // ErrorCode_InternalError for a UUID that exists already.
    void Create(const std::string& uuid, const void* content, size_t size,
                FileContentType type) override;

    // ErrorCode_InexistentFile for an unknown UUID.
    std::unique_ptr<IMemoryBuffer> Read(const std::string& uuid, FileContentType type) override;

    // An empty range is empty whatever the UUID; otherwise ErrorCode_InexistentFile for an
    // unknown UUID and ErrorCode_BadRange for a range that is reversed or beyond the content.
    std::unique_ptr<IMemoryBuffer> ReadRange(const std::string& uuid, FileContentType type,
                                             uint64_t start, uint64_t end) override;

    bool HasReadRange() const override { return true; }

    // A missing UUID is not an error.
    void Remove(const std::string& uuid, FileContentType type) override;
  };
} // namespace Velkora
