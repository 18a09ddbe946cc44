// Where attachments live: files addressed by UUID and content type.
#pragma once

#include "Core/Enumerations.h"
#include "FileStorage/IMemoryBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velkora
{
  class IStorageArea
  {
  public:
    virtual ~IStorageArea() {}

    // `content` may be null only for a size of 0.
    virtual void Create(const std::string& uuid, const void* content, size_t size,
                        FileContentType type) = 0;

    virtual std::unique_ptr<IMemoryBuffer> Read(const std::string& uuid, FileContentType type) = 0;

    // Bytes [start, end) (0-based).
    virtual std::unique_ptr<IMemoryBuffer> ReadRange(const std::string& uuid, FileContentType type,
                                                     uint64_t start, uint64_t end) = 0;

    virtual bool HasReadRange() const = 0;

    virtual void Remove(const std::string& uuid, FileContentType type) = 0;
  };
} // namespace Velkora
