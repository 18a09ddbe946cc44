// The append-only temporary file.
#include "FileStorage/FileBuffer.h"

#include "Core/VelkoraException.h"
#include "FileStorage/TemporaryFile.h"

#include <fstream>

namespace Velkora
{
  // Collects bytes in a temporary file through an output stream, then reads the whole file back.
  // isWriting_ ties the two phases together: it starts true, and the first Read or a failed write
  // turns it false for good, after which Append refuses further bytes.
  class FileBuffer::PImpl
  {
  private:
    TemporaryFile file_;
    // Declared after file_, so it is destroyed first: the stream is closed before the temporary
    // file object goes.
    std::ofstream stream_;
    bool isWriting_;

  public:
    PImpl() : isWriting_(true)
    {
      stream_.open(file_.GetPath().c_str(), std::ofstream::out | std::ofstream::binary);
      if (!stream_.good())
      {
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
    }

    void Append(const void* data, size_t size)
    {
      if (size == 0)
      {
        return;
      }
      if (!isWriting_)
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      if (!stream_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)))
      {
        stream_.close();
        isWriting_ = false;
        throw VelkoraException(ErrorCode_FileStorageCannotWrite);
      }
    }

    void Read(std::string& target)
    {
      if (isWriting_)
      {
        stream_.close();
        isWriting_ = false;
        // Tested only after close(), which flushes the bytes still buffered and sets the fail bit
        // if that flush fails.
        if (stream_.fail())
        {
          throw VelkoraException(ErrorCode_FileStorageCannotWrite); // The last bytes were lost
        }
      }
      file_.Read(target);
    }
  };

  FileBuffer::FileBuffer() : pimpl_(std::make_shared<PImpl>()) {}

  void FileBuffer::Append(const void* data, size_t size)
  {
    pimpl_->Append(data, size);
  }

  void FileBuffer::Read(std::string& target)
  {
    pimpl_->Read(target);
  }
} // namespace Velkora
