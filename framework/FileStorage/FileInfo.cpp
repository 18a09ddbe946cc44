// The attachment record.
#include "FileStorage/FileInfo.h"

#include "Core/VelkoraException.h"

namespace Velkora
{
  // Holds one attachment's description, filled in by a constructor and then only read. The default
  // constructor leaves valid_ false, the other two set it, and the getters pass through CheckValid
  // before they return a field. No method changes a field later, so a record becomes valid only by
  // assignment from a valid one.
  FileInfo::FileInfo()
      : valid_(false), contentType_(FileContentType_Unknown), uncompressedSize_(0),
        compressionType_(CompressionType_None), compressedSize_(0)
  {
  }

  // For 1000 plain bytes, both sizes become 1000 and both digests become md5, so callers can use
  // the compressed fields without a special case for CompressionType_None.
  FileInfo::FileInfo(const std::string& uuid, FileContentType contentType, uint64_t size,
                     const std::string& md5)
      : FileInfo(uuid, contentType, size, md5, CompressionType_None, size, md5)
  {
  }

  // Values are stored as given: sizes and digests are not checked against each other.
  FileInfo::FileInfo(const std::string& uuid, FileContentType contentType,
                     uint64_t uncompressedSize, const std::string& uncompressedMD5,
                     CompressionType compressionType, uint64_t compressedSize,
                     const std::string& compressedMD5)
      : valid_(true), uuid_(uuid), contentType_(contentType), uncompressedSize_(uncompressedSize),
        uncompressedMD5_(uncompressedMD5), compressionType_(compressionType),
        compressedSize_(compressedSize), compressedMD5_(compressedMD5)
  {
  }

  void FileInfo::CheckValid() const
  {
    if (!valid_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
  }

  const std::string& FileInfo::GetUuid() const
  {
    CheckValid();
    // The reference points into this record and must not outlive it.
    return uuid_;
  }

  FileContentType FileInfo::GetContentType() const
  {
    CheckValid();
    return contentType_;
  }

  uint64_t FileInfo::GetUncompressedSize() const
  {
    CheckValid();
    return uncompressedSize_;
  }

  const std::string& FileInfo::GetUncompressedMD5() const
  {
    CheckValid();
    return uncompressedMD5_;
  }

  CompressionType FileInfo::GetCompressionType() const
  {
    CheckValid();
    return compressionType_;
  }

  uint64_t FileInfo::GetCompressedSize() const
  {
    CheckValid();
    return compressedSize_;
  }

  const std::string& FileInfo::GetCompressedMD5() const
  {
    CheckValid();
    return compressedMD5_;
  }
} // namespace Velkora
