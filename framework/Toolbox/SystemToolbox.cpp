// Free functions that touch the operating system: files, directories, processes, clock, network.
#include "Toolbox/SystemToolbox.h"

#include "Core/VelkoraException.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <limits>

#include <csignal>
#include <fcntl.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Velkora
{
  namespace
  {
    void CheckRegularFile(const std::string& path, bool log)
    {
      if (!SystemToolbox::IsRegularFile(path))
      {
        throw VelkoraException(ErrorCode_RegularFileExpected,
                               "The path does not point to a regular file: " + path, log);
      }
    }

    // Size of an open stream, which is left at its start.
    uint64_t GetStreamSize(std::ifstream& f)
    {
      f.seekg(0, std::ios::end);
      const std::streamoff size = f.tellg();
      f.seekg(0, std::ios::beg);
      if (!f.good() || size < 0)
      {
        throw VelkoraException(ErrorCode_InexistentFile);
      }
      return static_cast<uint64_t>(size);
    }

    // Reads `size` bytes at the current position of `f` into `target`.
    void ReadExactly(std::string& target, std::ifstream& f, uint64_t size)
    {
      if (size > std::numeric_limits<size_t>::max() / 2)
      {
        throw VelkoraException(ErrorCode_InexistentFile);
      }
      target.resize(static_cast<size_t>(size));
      if (size > 0)
      {
        f.read(&target[0], static_cast<std::streamsize>(size));
        if (static_cast<uint64_t>(f.gcount()) != size)
        {
          throw VelkoraException(ErrorCode_InexistentFile);
        }
      }
    }

    // The file a write to `path` lands in: symbolic links followed (a dangling one too), so
    // that renaming a new file into place replaces the file and not the link.
    std::string ResolveLinks(const std::string& path)
    {
      namespace fs = boost::filesystem;
      fs::path current(path);
      for (int depth = 0; depth < 40; depth++) // the kernel's own limit
      {
        boost::system::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)))
        {
          return current.string();
        }
        const fs::path target = fs::read_symlink(current, ec);
        if (ec)
        {
          throw VelkoraException(ErrorCode_CannotWriteFile);
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
      }
      throw VelkoraException(ErrorCode_CannotWriteFile);
    }

    std::string GetFolderOf(const std::string& path)
    {
      const boost::filesystem::path parent = boost::filesystem::path(path).parent_path();
      return parent.empty() ? std::string(".") : parent.string();
    }

    // Creates a file no one else has opened, in the same folder as `path` so that rename() is
    // atomic; `tempPath` receives its name.
    int CreateTemporarySibling(std::string& tempPath, const std::string& path)
    {
      static std::atomic<uint64_t> counter(0);
      const boost::filesystem::path p(path);
      for (int attempt = 0; attempt < 100; attempt++)
      {
        const uint64_t stamp =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        tempPath = (p.parent_path() /
                    ("." + p.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter++) + "-" + std::to_string(stamp % 1000000007)))
                       .string();
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
          return fd;
        }
      }
      return -1;
    }

    bool WriteAll(int fd, const char* data, size_t size)
    {
      while (size > 0)
      {
        const ssize_t written = write(fd, data, size);
        if (written < 0)
        {
          if (errno == EINTR)
          {
            continue;
          }
          return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
      }
      return true;
    }

    // The new file gets the permission bits of the one it replaces.
    bool CopyPermissions(int fd, const std::string& replacedPath)
    {
      struct stat st;
      if (stat(replacedPath.c_str(), &st) != 0)
      {
        return errno == ENOENT;
      }
      return fchmod(fd, st.st_mode & 07777) == 0;
    }

    // After a rename, the folder's entry must reach the device too for the file to survive a crash.
    bool SyncFolder(const std::string& folder)
    {
      const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0)
      {
        return false;
      }
      const bool ok = (fsync(fd) == 0);
      close(fd);
      return ok;
    }

    // A new file renamed over `existing` would take its place but not be it: only a regular file
    // of one name, with the owner and group that the new file gets, may be replaced. Anything
    // else (a FIFO, a device, a hard link, another user's file) is written where it is.
    bool MayBeReplacedBy(const struct stat& existing, int newFd)
    {
      struct stat created;
      return S_ISREG(existing.st_mode) && existing.st_nlink == 1 && fstat(newFd, &created) == 0 &&
             created.st_uid == existing.st_uid && created.st_gid == existing.st_gid;
    }

    // Writes `target` through itself: truncated first if it is a regular file, its data
    // synchronised with `forceFlush` where the kind of file has any.
    void WriteInPlace(const std::string& target, const struct stat& existing, const void* content,
                      size_t size, bool forceFlush)
    {
      const bool regular = S_ISREG(existing.st_mode);
      const int fd =
          open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (regular ? O_TRUNC : 0));
      if (fd < 0)
      {
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
      bool ok = WriteAll(fd, reinterpret_cast<const char*>(content), size) &&
                (!forceFlush || !regular || fdatasync(fd) == 0);
      ok = (close(fd) == 0) && ok;
      if (!ok)
      {
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
    }

    // Writes the temporary file fully, then moves it over `target`; false on any failure.
    bool WriteAndRename(int fd, const std::string& tempPath, const std::string& target,
                        const void* content, size_t size, bool forceFlush)
    {
      bool ok = CopyPermissions(fd, target) &&
                WriteAll(fd, reinterpret_cast<const char*>(content), size) &&
                (!forceFlush || fdatasync(fd) == 0);
      ok = (close(fd) == 0) && ok; // close() reports delayed write errors (NFS, quotas)
      return ok && rename(tempPath.c_str(), target.c_str()) == 0 &&
             (!forceFlush || SyncFolder(GetFolderOf(target)));
    }

    std::string FormatMacAddress(const unsigned char* bytes)
    {
      char text[18];
      snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2],
               bytes[3], bytes[4], bytes[5]);
      return text;
    }

    // The hardware address of a non-loopback interface; false for loopback or on any failure.
    bool GetInterfaceMacAddress(std::string& target, int fd, const char* name)
    {
      struct ifreq request;
      memset(&request, 0, sizeof(request));
      strncpy(request.ifr_name, name, IFNAMSIZ - 1);
      if (ioctl(fd, SIOCGIFFLAGS, &request) != 0 || (request.ifr_flags & IFF_LOOPBACK) != 0 ||
          ioctl(fd, SIOCGIFHWADDR, &request) != 0)
      {
        return false;
      }
      target = FormatMacAddress(reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data));
      return true;
    }

    boost::posix_time::ptime GetNow(bool utc, bool microseconds)
    {
      if (microseconds)
      {
        return utc ? boost::posix_time::microsec_clock::universal_time()
                   : boost::posix_time::microsec_clock::local_time();
      }
      return utc ? boost::posix_time::second_clock::universal_time()
                 : boost::posix_time::second_clock::local_time();
    }
  } // namespace

  namespace SystemToolbox
  {
    void ReadFile(std::string& content, const std::string& path, bool log)
    {
      CheckRegularFile(path, log);
      try
      {
        std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
        if (!f.good())
        {
          throw VelkoraException(ErrorCode_InexistentFile);
        }
        ReadExactly(content, f, GetStreamSize(f));
      }
      catch (const std::exception&) // std::bad_alloc, std::length_error
      {
        throw VelkoraException(ErrorCode_InexistentFile);
      }
    }

    bool ReadHeader(std::string& header, const std::string& path, size_t headerSize)
    {
      CheckRegularFile(path, true);
      try
      {
        std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
        if (!f.good())
        {
          throw VelkoraException(ErrorCode_InexistentFile);
        }
        const uint64_t size = GetStreamSize(f);
        const bool full = (size != 0 && size >= headerSize);
        ReadExactly(header, f, full ? headerSize : size);
        return full;
      }
      catch (const std::exception&)
      {
        throw VelkoraException(ErrorCode_InexistentFile);
      }
    }

    void ReadFileRange(std::string& content, const std::string& path, uint64_t start, uint64_t end,
                       bool throwIfOverflow)
    {
      if (end < start)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      CheckRegularFile(path, true);

      std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
      if (!f.good())
      {
        throw VelkoraException(ErrorCode_InexistentFile, "File not found: " + path, true);
      }

      const uint64_t size = GetStreamSize(f);
      if (size < end)
      {
        if (throwIfOverflow)
        {
          throw VelkoraException(ErrorCode_ParameterOutOfRange, "Reading beyond the end of a file",
                                 true);
        }
        if (size < start)
        {
          content.clear();
          return;
        }
        end = size;
      }

      content.clear();
      if (start < end)
      {
        f.seekg(static_cast<std::streamoff>(start), std::ios::beg);
        ReadExactly(content, f, end - start);
      }
    }

    void WriteFile(const void* content, size_t size, const std::string& path, bool forceFlush)
    {
      if (content == nullptr && size != 0)
      {
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }

      const std::string target = ResolveLinks(path);
      struct stat existing;
      const bool exists = (stat(target.c_str(), &existing) == 0);
      if (exists && !S_ISREG(existing.st_mode))
      {
        WriteInPlace(target, existing, content, size, forceFlush);
        return;
      }
      std::string tempPath;
      const int fd = CreateTemporarySibling(tempPath, target);
      if (fd < 0)
      {
        // A file that may be written in a folder that may not.
        if (exists && (errno == EACCES || errno == EPERM))
        {
          WriteInPlace(target, existing, content, size, forceFlush);
          return;
        }
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
      if (exists && !MayBeReplacedBy(existing, fd))
      {
        close(fd);
        unlink(tempPath.c_str());
        WriteInPlace(target, existing, content, size, forceFlush);
        return;
      }
      if (!WriteAndRename(fd, tempPath, target, content, size, forceFlush))
      {
        unlink(tempPath.c_str()); // gone already if only the folder's synchronisation failed
        throw VelkoraException(ErrorCode_CannotWriteFile);
      }
    }

    void WriteFile(const std::string& content, const std::string& path, bool forceFlush)
    {
      WriteFile(content.empty() ? nullptr : content.data(), content.size(), path, forceFlush);
    }

    uint64_t GetFileSize(const std::string& path)
    {
      boost::system::error_code ec;
      const uintmax_t size = boost::filesystem::file_size(path, ec);
      if (ec)
      {
        throw VelkoraException(ErrorCode_InexistentFile);
      }
      return static_cast<uint64_t>(size);
    }

    bool IsExistingFile(const std::string& path)
    {
      boost::system::error_code ec;
      return boost::filesystem::exists(path, ec);
    }

    bool IsRegularFile(const std::string& path)
    {
      boost::system::error_code ec;
      return boost::filesystem::is_regular_file(path, ec);
    }

    void RemoveFile(const std::string& path)
    {
      if (!IsExistingFile(path))
      {
        return;
      }
      if (!IsRegularFile(path))
      {
        throw VelkoraException(ErrorCode_RegularFileExpected);
      }
      boost::system::error_code ec;
      boost::filesystem::remove(path, ec);
      if (ec)
      {
        throw VelkoraException(ErrorCode_CannotWriteFile,
                               "Cannot remove file " + path + ": " + ec.message(), true);
      }
    }

    void MakeDirectory(const std::string& path)
    {
      boost::system::error_code ec;
      const boost::filesystem::file_status status = boost::filesystem::status(path, ec);
      if (boost::filesystem::exists(status))
      {
        if (!boost::filesystem::is_directory(status))
        {
          throw VelkoraException(ErrorCode_DirectoryOverFile);
        }
        return;
      }
      if (!boost::filesystem::create_directories(path, ec) || ec)
      {
        throw VelkoraException(ErrorCode_MakeDirectory);
      }
    }

    FILE* OpenFile(const std::string& path, FileMode mode)
    {
      switch (mode)
      {
      case FileMode_ReadBinary:
        return fopen(path.c_str(), "rb");
      case FileMode_WriteBinary:
        return fopen(path.c_str(), "wb");
      default:
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
    }

    std::string InterpretRelativePath(const std::string& baseDirectory,
                                      const std::string& relativePath)
    {
      const boost::filesystem::path relative(relativePath);
      if (relative.has_root_directory())
      {
        return relativePath;
      }
      return (boost::filesystem::path(baseDirectory) / relative).string();
    }

    std::string GetPathToExecutable()
    {
      char buffer[4096 + 1] = {};
      const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
      if (length <= 0)
      {
        throw VelkoraException(ErrorCode_PathToExecutable);
      }
      return boost::filesystem::absolute(std::string(buffer, static_cast<size_t>(length))).string();
    }

    std::string GetDirectoryOfExecutable()
    {
      return boost::filesystem::path(GetPathToExecutable()).parent_path().string();
    }

    int GetProcessId()
    {
      return static_cast<int>(getpid());
    }

    void USleep(uint64_t microseconds)
    {
      boost::this_thread::sleep_for(boost::chrono::microseconds(microseconds));
    }

    unsigned int GetHardwareConcurrency()
    {
      const unsigned int count = boost::thread::hardware_concurrency();
      return count == 0 ? 1 : count;
    }

    void ExecuteSystemCommand(const std::string& command, const std::vector<std::string>& arguments)
    {
      // Everything the child needs is built before fork(): in a process with other threads,
      // the child may only make async-signal-safe calls, and allocating memory is not one.
      std::vector<char*> argv;
      argv.reserve(arguments.size() + 2);
      argv.push_back(const_cast<char*>(command.c_str()));
      for (const std::string& argument : arguments)
      {
        argv.push_back(const_cast<char*>(argument.c_str()));
      }
      argv.push_back(nullptr);

      const pid_t pid = fork();
      if (pid == -1)
      {
        throw VelkoraException(ErrorCode_SystemCommand, "Cannot fork a child process", true);
      }
      if (pid == 0)
      {
        execvp(argv[0], argv.data());
        _exit(1); // no atexit handlers or stdio flushes of the parent's state
      }

      int status = 0;
      while (waitpid(pid, &status, 0) == -1)
      {
        if (errno != EINTR)
        {
          throw VelkoraException(ErrorCode_SystemCommand, "Cannot wait for a child process", true);
        }
      }
      if (status != 0)
      {
        throw VelkoraException(ErrorCode_SystemCommand,
                               "System command failed with status code " + std::to_string(status),
                               true);
      }
    }

    void GetMacAddresses(std::set<std::string>& target)
    {
      target.clear();
      const int fd = socket(AF_INET, SOCK_DGRAM, 0);
      if (fd < 0)
      {
        return;
      }
      struct if_nameindex* interfaces = if_nameindex();
      if (interfaces != nullptr)
      {
        for (struct if_nameindex* it = interfaces; it->if_index != 0 && it->if_name != nullptr;
             ++it)
        {
          std::string mac;
          if (GetInterfaceMacAddress(mac, fd, it->if_name))
          {
            target.insert(mac);
          }
        }
        if_freenameindex(interfaces);
      }
      close(fd);
    }

    void GetEnvironmentVariables(std::map<std::string, std::string>& target)
    {
      target.clear();
      for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
      {
        const char* text = *entry;
        const char* equal = strchr(text, '=');
        if (equal != nullptr)
        {
          target[std::string(text, equal)] = std::string(equal + 1);
        }
      }
    }

    std::string GetNowIsoString(bool utc)
    {
      return boost::posix_time::to_iso_string(GetNow(utc, false));
    }

    void GetNowDicom(std::string& date, std::string& time, bool utc)
    {
      const boost::posix_time::ptime now = GetNow(utc, true);
      const boost::gregorian::date::ymd_type ymd = now.date().year_month_day();
      const boost::posix_time::time_duration t = now.time_of_day();

      char text[32];
      snprintf(text, sizeof(text), "%04d%02d%02d", static_cast<int>(ymd.year),
               static_cast<int>(ymd.month), static_cast<int>(ymd.day));
      date = text;
      snprintf(text, sizeof(text), "%02d%02d%02d.%06d", static_cast<int>(t.hours()),
               static_cast<int>(t.minutes()), static_cast<int>(t.seconds()),
               static_cast<int>(t.total_microseconds() % 1000000));
      time = text;
    }

    namespace
    {
      // Written by the signal handler, read by the waiting thread: lock-free atomics, the only
      // shared state a handler may touch.
      std::atomic<bool> finish_(false);
      std::atomic<int> barrierEvent_(ServerBarrierEvent_Stop);

      const int BARRIER_SIGNALS[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

      void SignalHandler(int signal)
      {
        if (signal == SIGHUP)
        {
          barrierEvent_ = ServerBarrierEvent_Reload;
        }
        finish_ = true;
      }

      ServerBarrierEvent WaitForBarrier(const std::atomic<bool>* stopFlag)
      {
        // Reset before the handlers are in place and the signals let in: a signal that arrives
        // as soon as they are, or was waiting while the thread blocked it, must not be wiped out.
        finish_ = false;
        barrierEvent_ = ServerBarrierEvent_Stop;
        sigset_t signals;
        sigemptyset(&signals);
        for (int signal : BARRIER_SIGNALS)
        {
          ::signal(signal, SignalHandler);
          sigaddset(&signals, signal);
        }
        sigset_t previousMask;
        pthread_sigmask(SIG_UNBLOCK, &signals, &previousMask);

        while (!finish_ && (stopFlag == nullptr || !*stopFlag))
        {
          USleep(100 * 1000);
        }

        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        for (int signal : BARRIER_SIGNALS)
        {
          ::signal(signal, SIG_DFL);
        }
        return static_cast<ServerBarrierEvent>(barrierEvent_.load());
      }
    } // namespace

    ServerBarrierEvent ServerBarrier(const std::atomic<bool>& stopFlag)
    {
      return WaitForBarrier(&stopFlag);
    }

    ServerBarrierEvent ServerBarrier()
    {
      return WaitForBarrier(nullptr);
    }
  } // namespace SystemToolbox
} // namespace Velkora
