// A file of its own for the lifetime of the object, in the system's or a given temporary folder.
#pragma once

#include <cstdint>
#include <string>

namespace Velkora
{
  // Temporary files hold patient data: each is created at once, exclusively, readable and
  // writable by its owner only, so that no other user can read it nor plant a link in its place.
  class TemporaryFile
  {
  private:
    std::string path_;

  public:
    // In the system's temporary folder, without extension.
    TemporaryFile();

    // Named "Velkora-<process id>-<UUID><extension>"; `extension` keeps its dot (".dcm").
    // ErrorCode_CannotWriteFile if the file cannot be created.
    TemporaryFile(const std::string& folder, const std::string& extension);

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Removes the file; never raises.
    ~TemporaryFile();

    const std::string& GetPath() const { return path_; }

    void Write(const std::string& content);

    void Read(std::string& content) const;

    // Bytes [start, end) (0-based); see SystemToolbox::ReadFileRange.
    void ReadRange(std::string& content, uint64_t start, uint64_t end, bool throwIfOverflow) const;

    // Empties the file.
    void Touch();

    uint64_t GetFileSize() const;
  };
} // namespace Velkora
