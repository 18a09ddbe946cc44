// Temporary files, created exclusively with owner-only permissions.
#include "FileStorage/TemporaryFile.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <unistd.h>

namespace Velkora
{
  namespace
  {
    // Ties a file on disk to the lifetime of an object. Both constructors go through
    // CreateExclusively, which makes the empty file and returns its path. The object keeps that
    // path and no open descriptor, so writing, reading and sizing go by path through
    // SystemToolbox, and the destructor unlinks it.
    std::string CreateExclusively(const boost::filesystem::path& folder,
                                  const std::string& extension)
    {
      const std::string path =
          (folder / ("Velkora-" + std::to_string(SystemToolbox::GetProcessId()) + "-" +
                     Toolbox::GenerateUuid() + extension))
              .string();
      // O_EXCL also refuses a symbolic link already sitting at the path.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      // A name that is already taken also ends here, as no second name is tried.
      if (fd < 0)
      {
        throw VelkoraException(ErrorCode_CannotWriteFile,
                               "Can't create temporary file \"" + path + "\"", true);
      }
      // The file only had to be created; left open, the descriptor would leak once per object.
      close(fd);
      return path;
    }
  } // namespace

  TemporaryFile::TemporaryFile()
      : path_(CreateExclusively(boost::filesystem::temp_directory_path(), ""))
  {
  }

  TemporaryFile::TemporaryFile(const std::string& folder, const std::string& extension)
      : path_(CreateExclusively(folder, extension))
  {
  }

  TemporaryFile::~TemporaryFile()
  {
    // A file that has already gone (ENOENT) is no failure. Other errors are only logged, as a
    // destructor must not throw.
    if (unlink(path_.c_str()) != 0 && errno != ENOENT)
    {
      LOG(WARNING) << "Cannot remove temporary file \"" << path_ << "\"";
    }
  }

  void TemporaryFile::Write(const std::string& content)
  {
    try
    {
      // The replacement keeps the owner-only permission bits of the file it replaces.
      SystemToolbox::WriteFile(content, path_);
    }
    catch (const VelkoraException& e)
    {
      // The error code is kept, while the text is replaced by one that gives the path and the
      // size.
      throw VelkoraException(e.GetErrorCode(),
                             "Can't create temporary file \"" + path_ + "\" with " +
                                 std::to_string(content.size()) +
                                 " bytes: Check you have write access to the temporary directory "
                                 "and that it is not full",
                             true);
    }
  }

  void TemporaryFile::Read(std::string& content) const
  {
    try
    {
      SystemToolbox::ReadFile(content, path_);
    }
    catch (const VelkoraException& e)
    {
      throw VelkoraException(e.GetErrorCode(),
                             "Can't read temporary file \"" + path_ +
                                 "\": Another process has corrupted the temporary directory",
                             true);
    }
  }

  void TemporaryFile::ReadRange(std::string& content, uint64_t start, uint64_t end,
                                bool throwIfOverflow) const
  {
    // Errors pass through as they are, without the new text that Read gives them.
    SystemToolbox::ReadFileRange(content, path_, start, end, throwIfOverflow);
  }

  void TemporaryFile::Touch()
  {
    // This goes through Write, so a failure is reported with a size of 0 bytes.
    Write("");
  }

  uint64_t TemporaryFile::GetFileSize() const
  {
    return SystemToolbox::GetFileSize(path_);
  }
} // namespace Velkora
