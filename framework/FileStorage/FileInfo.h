// The description of one attachment: its UUID, content type, sizes, digests and compression.
#pragma once

#include "Core/Enumerations.h"

#include <cstdint>
#include <string>

namespace Velkora
{
  class FileInfo
  {
  private:
    bool valid_;
    std::string uuid_;
    FileContentType contentType_;
    uint64_t uncompressedSize_;
    std::string uncompressedMD5_;
    CompressionType compressionType_;
    uint64_t compressedSize_;
    std::string compressedMD5_;

    void CheckValid() const;

  public:
    // An invalid record: every getter but IsValid raises ErrorCode_BadSequenceOfCalls.
    FileInfo();

    // An uncompressed attachment: the compressed size and digest are the plain ones.
    FileInfo(const std::string& uuid, FileContentType contentType, uint64_t size,
             const std::string& md5);

    FileInfo(const std::string& uuid, FileContentType contentType, uint64_t uncompressedSize,
             const std::string& uncompressedMD5, CompressionType compressionType,
             uint64_t compressedSize, const std::string& compressedMD5);

    bool IsValid() const { return valid_; }

    const std::string& GetUuid() const;

    FileContentType GetContentType() const;

    uint64_t GetUncompressedSize() const;

    const std::string& GetUncompressedMD5() const;

    CompressionType GetCompressionType() const;

    uint64_t GetCompressedSize() const;

    const std::string& GetCompressedMD5() const;
  };
} // namespace Velkora
