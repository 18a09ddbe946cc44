// An append-only temporary file, read back once at the end: large bodies without large memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Velkora
{
  class FileBuffer
  {
  private:
    class PImpl;
    std::shared_ptr<PImpl> pimpl_;

  public:
    // ErrorCode_CannotWriteFile if the temporary file cannot be opened.
    FileBuffer();

    // ErrorCode_BadSequenceOfCalls once Read was called; ErrorCode_FileStorageCannotWrite if
    // the bytes cannot be written.
    void Append(const void* data, size_t size);

    // Everything appended so far; no more appending afterwards.
    void Read(std::string& target);
  };
} // namespace Velkora
