// The storage area in memory: a map from UUID to a private copy of each attachment.
#include "FileStorage/MemoryStorageArea.h"

#include "Core/VelkoraException.h"
#include "FileStorage/StorageLogging.h"
#include "FileStorage/StringMemoryBuffer.h"
#include "Logging/Logging.h"

namespace Velkora
{
  // Keeps attachments in a map guarded by one mutex, keyed by UUID alone. The content type is only
  // logged, so the same UUID under two types is still a duplicate. Create stores its own string,
  // the reads look it up and build a buffer from it, and Remove erases the entry.
  void MemoryStorageArea::Create(const std::string& uuid, const void* content, size_t size,
                                 FileContentType type)
  {
    LOG(INFO) << "Creating attachment \"" << uuid << "\" of \"" << static_cast<int>(type)
              << "\" type (size: " << StorageLogging::FormatSizeInMegabytes(size) << ")";

    if (size != 0 && content == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }

    // The lookup and the insertion share one lock, so two creators of the same UUID cannot both
    // find it free.
    std::lock_guard<std::mutex> lock(mutex_);
    if (content_.find(uuid) != content_.end())
    {
      throw VelkoraException(ErrorCode_InternalError);
    }
    // A null content is allowed for size 0, and the std::string constructor must not be given a
    // null pointer, hence the separate empty case.
    content_[uuid].reset(new std::string(
        size == 0 ? std::string() : std::string(static_cast<const char*>(content), size)));
  }

  std::unique_ptr<IMemoryBuffer> MemoryStorageArea::Read(const std::string& uuid,
                                                         FileContentType type)
  {
    LOG(INFO) << "Reading attachment \"" << uuid << "\" of \"" << static_cast<int>(type)
              << "\" content type";

    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, std::unique_ptr<std::string>>::const_iterator found = content_.find(uuid);
    if (found == content_.end())
    {
      throw VelkoraException(ErrorCode_InexistentFile);
    }
    // The lock is still held here, so a concurrent Remove cannot destroy the string while the
    // buffer is built from it.
    return StringMemoryBuffer::CreateFromCopy(*found->second);
  }

  std::unique_ptr<IMemoryBuffer> MemoryStorageArea::ReadRange(const std::string& uuid,
                                                              FileContentType type, uint64_t start,
                                                              uint64_t end)
  {
    LOG(INFO) << "Reading attachment \"" << uuid << "\" of \"" << static_cast<int>(type)
              << "\" content type (range from " << start << " to " << end << ")";

    // Tested before the empty case and the lookup, so a reversed range raises ErrorCode_BadRange
    // even for an unknown UUID.
    if (end < start)
    {
      throw VelkoraException(ErrorCode_BadRange);
    }
    if (start == end)
    {
      std::string empty;
      return StringMemoryBuffer::CreateFromSwap(empty);
    }

    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, std::unique_ptr<std::string>>::const_iterator found = content_.find(uuid);
    if (found == content_.end())
    {
      throw VelkoraException(ErrorCode_InexistentFile);
    }
    // Checking end is enough, as start is below it by now. With 10 stored bytes, 4 to 10 passes
    // and yields 6 bytes, while 4 to 11 is refused. Passing also means both bounds fit in size_t,
    // so the casts below lose nothing.
    if (end > found->second->size())
    {
      throw VelkoraException(ErrorCode_BadRange);
    }
    return StringMemoryBuffer::CreateFromCopy(*found->second, static_cast<size_t>(start),
                                              static_cast<size_t>(end));
  }

  void MemoryStorageArea::Remove(const std::string& uuid, FileContentType type)
  {
    LOG(INFO) << "Deleting attachment \"" << uuid << "\" of type " << static_cast<int>(type);

    std::lock_guard<std::mutex> lock(mutex_);
    // Erasing by key does nothing when the UUID is absent, so no lookup is needed first.
    content_.erase(uuid);
  }
} // namespace Velkora
