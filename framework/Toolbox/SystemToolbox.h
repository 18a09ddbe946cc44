// Free functions that touch the operating system: files, directories, processes, clock, network.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkora
{
  enum FileMode
  {
    FileMode_ReadBinary = 0,
    FileMode_WriteBinary = 1
  };

  // What ended a server's barrier: a request to stop, or to reload its configuration (SIGHUP).
  enum ServerBarrierEvent
  {
    ServerBarrierEvent_Stop = 0,
    ServerBarrierEvent_Reload = 1
  };

  namespace SystemToolbox
  {
    // The whole file. ErrorCode_RegularFileExpected ("The path does not point to a regular file:
    // <path>", logged when `log` is set) if `path` is not a regular file; ErrorCode_InexistentFile
    // if it cannot be opened or read.
    void ReadFile(std::string& content, const std::string& path, bool log = true);

    // The first `headerSize` bytes: true if the file has that many, else false with the whole
    // (possibly empty) file. Errors as ReadFile.
    bool ReadHeader(std::string& header, const std::string& path, size_t headerSize);

    // Bytes [start, end) (0-based). A range that goes past the end of the file raises
    // ErrorCode_ParameterOutOfRange when `throwIfOverflow` is set; otherwise it is cut at the end
    // (empty when it starts past the end). ErrorCode_ParameterOutOfRange if end < start.
    void ReadFileRange(std::string& content, const std::string& path, uint64_t start, uint64_t end,
                       bool throwIfOverflow);

    // Replaces the content of the file at `path` by the `size` bytes at `content` (null only when
    // `size` is 0). The bytes go to a new file in the same folder that is renamed over `path` once
    // complete, so a failure (full disk, size limit) leaves any old content intact and no partial
    // file behind. An existing file keeps its permission bits, and a symbolic link keeps pointing
    // at the file it named. What a rename would not keep the same is written in place instead
    // (truncated first, so a failure may leave it partial; a FIFO waits for its reader): a FIFO
    // or device, a file of several hard links, a file of another owner or group, a file of a
    // folder the caller may not write.
    // With `forceFlush`, the data (and the rename) reach the storage device before the call
    // returns. Every failure raises ErrorCode_CannotWriteFile.
    void WriteFile(const void* content, size_t size, const std::string& path,
                   bool forceFlush = false);

    void WriteFile(const std::string& content, const std::string& path, bool forceFlush = false);

    // ErrorCode_InexistentFile for a missing file or any file-system error.
    uint64_t GetFileSize(const std::string& path);

    // Anything at all: a file, a folder or another kind of entry.
    bool IsExistingFile(const std::string& path);

    // A regular file once symbolic links are followed; false on any file-system error.
    bool IsRegularFile(const std::string& path);

    // Nothing to do if nothing exists at `path`; ErrorCode_RegularFileExpected if what exists is
    // not a regular file; ErrorCode_CannotWriteFile if the removal fails.
    void RemoveFile(const std::string& path);

    // Creates the folder and its missing parents. ErrorCode_DirectoryOverFile if something that
    // is not a folder is in the way; ErrorCode_MakeDirectory if the folder cannot be created.
    void MakeDirectory(const std::string& path);

    // "rb" or "wb"; null when the file cannot be opened. ErrorCode_ParameterOutOfRange for a
    // mode outside FileMode. The caller closes the handle.
    FILE* OpenFile(const std::string& path, FileMode mode);

    // `relativePath` unchanged if it is absolute, else joined below `baseDirectory`.
    std::string InterpretRelativePath(const std::string& baseDirectory,
                                      const std::string& relativePath);

    // Absolute paths of the running program and of its folder; ErrorCode_PathToExecutable when
    // the system does not tell them.
    std::string GetPathToExecutable();

    std::string GetDirectoryOfExecutable();

    int GetProcessId();

    void USleep(uint64_t microseconds);

    // At least 1.
    unsigned int GetHardwareConcurrency();

    // Runs `command`, found through PATH, with `arguments` passed verbatim (no shell), and waits
    // for it. ErrorCode_SystemCommand if it cannot be started ("Cannot fork a child process") or
    // ends with a non-zero wait status ("System command failed with status code <raw status>",
    // so an exit code of 1 reads 256; a program that cannot be run exits with 1).
    void ExecuteSystemCommand(const std::string& command,
                              const std::vector<std::string>& arguments);

    // The hardware addresses of the network interfaces but loopback, as "xx:xx:xx:xx:xx:xx" in
    // lower case; empty when the interfaces cannot be listed.
    void GetMacAddresses(std::set<std::string>& target);

    // Every "NAME=value" entry of the process environment, split at its first "=".
    void GetEnvironmentVariables(std::map<std::string, std::string>& target);

    // The current second as "YYYYMMDDTHHMMSS", in UTC or local time.
    std::string GetNowIsoString(bool utc);

    // The current microsecond as DICOM DA "YYYYMMDD" and TM "HHMMSS.FFFFFF".
    void GetNowDicom(std::string& date, std::string& time, bool utc);

    // Keeps the calling thread (a server's main thread) waiting until SIGINT, SIGQUIT, SIGTERM or
    // SIGHUP arrives, or until `stopFlag` is set (looked at every 100 ms; an atomic, since another
    // thread sets it). The four signals are handled only while it waits, and reach the waiting
    // thread even if it blocked them (one that came before the wait then ends it at once).
    // Reload after SIGHUP, stop otherwise.
    ServerBarrierEvent ServerBarrier(const std::atomic<bool>& stopFlag);

    ServerBarrierEvent ServerBarrier();
  } // namespace SystemToolbox
} // namespace Velkora
