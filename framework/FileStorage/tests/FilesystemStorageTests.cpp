// Tests of the storage area on disk: layout, errors, the log, what a failed or interrupted
// create leaves, and bounded runs of concurrent creators, readers and removers.
#include "FileStorage/FilesystemStorage.h"

#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

// fsync() of this process goes through here: a test may record which folders were synchronised,
// or make the synchronisation of folders fail as a failing device would.
namespace
{
  std::mutex syncMutex;
  bool failFolderSync = false;
  std::vector<std::string> syncedFolders;

  bool IsFolder(int fd)
  {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  }

  std::string PathOf(int fd)
  {
    char path[4096];
    const ssize_t size =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof(path) - 1);
    return std::string(path, size > 0 ? static_cast<size_t>(size) : 0);
  }
} // namespace

extern "C" int fsync(int fd)
{
  typedef int (*Fsync)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  if (IsFolder(fd))
  {
    std::lock_guard<std::mutex> lock(syncMutex);
    syncedFolders.push_back(PathOf(fd));
    if (failFolderSync)
    {
      errno = EIO;
      return -1;
    }
  }
  return real(fd);
}

namespace
{
  // Runs the storage area on a real folder that is new for each test and removed afterwards. The
  // fixture's Read and Tree give two views to compare: what the storage returns and what lies on
  // disk. Some tests put files or folders below the root by hand, to see how the storage treats
  // what it did not create. The last two start threads that report through atomic counters, which
  // are checked once all threads are joined.
  const std::string UUID = "1a2b3c4d-0000-4000-8000-00000000e9f0";

  class FilesystemStorageTest : public TestSupport::LogCaptureTest
  {
  protected:
    boost::filesystem::path root_;

    void SetUp() override
    {
      // The base class is set up first and torn down last, so that it spans the life of the
      // folder.
      LogCaptureTest::SetUp();
      // Only a name is chosen here, nothing is created. The random UUID keeps simultaneous runs
      // apart.
      root_ =
          boost::filesystem::temp_directory_path() / ("storage-test-" + Toolbox::GenerateUuid());
    }

    void TearDown() override
    {
      boost::filesystem::remove_all(root_);
      LogCaptureTest::TearDown();
    }

    std::string Read(FilesystemStorage& storage, const std::string& uuid)
    {
      std::string content;
      storage.Read(uuid, FileContentType_Dicom)->MoveToString(content);
      return content;
    }

    // Every entry below the root, relative to it.
    std::set<std::string> Tree()
    {
      std::set<std::string> entries;
      for (boost::filesystem::recursive_directory_iterator it(root_), end; it != end; ++it)
      {
        // Folders count as entries too, so a single attachment gives three: "1a", "1a/2b" and the
        // file.
        entries.insert(it->path().lexically_relative(root_).string());
      }
      return entries;
    }
  };
} // namespace

TEST_F(FilesystemStorageTest, StoresEachAttachmentTwoFoldersDeep)
{
  FilesystemStorage storage(root_.string());
  storage.Create(UUID, "hello world", 11, FileContentType_Dicom);
  // Characters 1-2 and 3-4 of the UUID name the two folders, and the file keeps the whole UUID as
  // its name.
  EXPECT_EQ((std::set<std::string>{"1a", "1a/2b", "1a/2b/" + UUID}), Tree());
  EXPECT_EQ("hello world", Read(storage, UUID));
  EXPECT_EQ(11u, storage.GetSize(UUID));
  EXPECT_TRUE(storage.HasReadRange());

  std::string range;
  // The end is exclusive: bytes 6 to 10 of "hello world" are "world".
  storage.ReadRange(UUID, FileContentType_Dicom, 6, 11)->MoveToString(range);
  EXPECT_EQ("world", range);
  // An end of 12 is one past the 11 stored bytes. It is refused here, where StringMemoryBuffer
  // would cut it.
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { storage.ReadRange(UUID, FileContentType_Dicom, 6, 12); }));

  std::set<std::string> all;
  storage.ListAllFiles(all);
  EXPECT_EQ(std::set<std::string>{UUID}, all);
  // The exact figures depend on the disk, so only their relation can be tested.
  EXPECT_LT(0u, storage.GetCapacity());
  EXPECT_LE(storage.GetAvailableSpace(), storage.GetCapacity());

  storage.Remove(UUID, FileContentType_Dicom);
  EXPECT_TRUE(Tree().empty()); // Both folders went with their only attachment
  // The second removal finds nothing and must stay silent: an exception here would fail the test.
  storage.Remove(UUID, FileContentType_Dicom);

  // A null pointer is accepted when the size is 0, and a removed UUID can be used again.
  storage.Create(UUID, nullptr, 0, FileContentType_Dicom);
  EXPECT_EQ("", Read(storage, UUID));
}

TEST_F(FilesystemStorageTest, NeverReplacesAnAttachment)
{
  FilesystemStorage storage(root_.string());
  storage.Create(UUID, "first", 5, FileContentType_Dicom);
  EXPECT_EQ(ErrorCode_InternalError,
            GetRaisedCode([&] { storage.Create(UUID, "second", 6, FileContentType_Dicom); }));
  EXPECT_EQ("first", Read(storage, UUID));
  // The three entries are the two folders and the first attachment.
  EXPECT_EQ(3u, Tree().size()); // No temporary file left behind
}

TEST_F(FilesystemStorageTest, RefusesEveryNameThatIsNotAUuid)
{
  FilesystemStorage storage(root_.string());
  // In turn: a path that climbs out of the root, no name, text after a valid UUID, a path below
  // one, a UUID one character short, and one of the right length with a slash in place of its
  // first dash.
  for (const std::string& name :
       {std::string("../../../../../../../etc/passwd"), std::string(""), UUID + " trailing",
        UUID + "/x", std::string("1a2b3c4d-0000-4000-8000-00000000e9f"),
        std::string("1a2b3c4d/0000-4000-8000-00000000e9f0")})
  {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { storage.Create(name, "x", 1, FileContentType_Dicom); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { storage.Read(name, FileContentType_Dicom); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { storage.ReadRange(name, FileContentType_Dicom, 0, 1); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { storage.Remove(name, FileContentType_Dicom); }));
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { storage.GetSize(name); }));
  }
  // A refused name must not even leave an empty folder behind.
  EXPECT_TRUE(Tree().empty());
}

TEST_F(FilesystemStorageTest, LogsSizesTypesAndRanges)
{
  Logging::EnableInfoLevel(true);
  FilesystemStorage storage(root_.string());
  struct Case
  {
    size_t size;
    FileContentType type;
    const char* logged;
  };
  // 1024 bytes give 1024 / 1024 + 1 = 2KB, and 0 bytes still give 1KB. 1048576 and 1048577 lie on
  // either side of the change from kilobytes to megabytes. The last two types are values that
  // GetTypeName does not name, one of them negative.
  const Case cases[] = {
      {1024, FileContentType_Dicom, "of \"DICOM\" type (size: 2KB)"},
      {1048576, FileContentType_DicomAsJson, "of \"JSON summary of DICOM\" type (size: 1025KB)"},
      {1048577, FileContentType_DicomUntilPixelData,
       "of \"DICOM until pixel data\" type (size: 2MB)"},
      {0, FileContentType_Unknown, "of \"Unknown\" type (size: 1KB)"},
      {1, static_cast<FileContentType>(1024), "of \"User-defined\" type (size: 1KB)"},
      {1, static_cast<FileContentType>(-1), "of \"User-defined\" type (size: 1KB)"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.logged);
    // Emptied each time, so that a match can only come from the current case.
    info_.str("");
    const std::string uuid = Toolbox::GenerateUuid();
    storage.Create(uuid, std::string(c.size, 'x').data(), c.size, c.type);
    EXPECT_NE(std::string::npos,
              info_.str().find("Creating attachment \"" + uuid + "\" " + c.logged))
        << info_.str();
  }

  info_.str("");
  storage.Create(UUID, "abc", 3, FileContentType_Dicom);
  storage.Read(UUID, FileContentType_Dicom);
  storage.ReadRange(UUID, FileContentType_Dicom, 1, 2);
  // This type differs from the one given to Create, which shows that the log repeats the argument,
  // here as the number 2.
  storage.Remove(UUID, FileContentType_DicomAsJson);
  const std::string log = info_.str();
  // The line break right after "type" shows that a whole read logs no range.
  EXPECT_NE(std::string::npos,
            log.find("Reading attachment \"" + UUID + "\" of \"DICOM\" content type\n"));
  EXPECT_NE(std::string::npos, log.find("Reading attachment \"" + UUID +
                                        "\" of \"DICOM\" content type (range from 1 to 2)"));
  EXPECT_NE(std::string::npos, log.find("Deleting attachment \"" + UUID + "\" of type 2"));
}

TEST_F(FilesystemStorageTest, RemoveReportsWhatItCannotRemove)
{
  FilesystemStorage storage(root_.string());
  // Something that is not a file sits where the attachment would be.
  boost::filesystem::create_directories(root_ / "1a" / "2b" / UUID);
  // A folder in the attachment's place must be reported, whereas a missing attachment is removed
  // without complaint.
  EXPECT_EQ(ErrorCode_RegularFileExpected,
            GetRaisedCode([&] { storage.Remove(UUID, FileContentType_Dicom); }));
  EXPECT_TRUE(boost::filesystem::is_directory(root_ / "1a" / "2b" / UUID));
}

TEST_F(FilesystemStorageTest, ListsOnlyAttachmentsInTheirOwnPlace)
{
  FilesystemStorage storage(root_.string());
  storage.Create(UUID, "x", 1, FileContentType_Dicom);
  const std::string other = "ffff0000-0000-4000-8000-000000000000";
  // Each file written below breaks one condition: a UUID in folders that do not match its first
  // characters, a name that is no UUID in a valid folder, a UUID directly at the root, and a UUID
  // whose folders "ff/ff" match but lie one level too deep.
  boost::filesystem::create_directories(root_ / "1a" / "2c");
  SystemToolbox::WriteFile("misplaced", (root_ / "1a" / "2c" / other).string());
  SystemToolbox::WriteFile("not a uuid", (root_ / "1a" / "2b" / "notes.txt").string());
  SystemToolbox::WriteFile("at the root", (root_ / other).string());
  boost::filesystem::create_directories(root_ / "x" / "ff" / "ff");
  SystemToolbox::WriteFile("too deep", (root_ / "x" / "ff" / "ff" / other).string());

  // The stale entry must disappear, which shows that ListAllFiles replaces the set instead of
  // adding to it.
  std::set<std::string> all = {"stale"};
  storage.ListAllFiles(all);
  EXPECT_EQ(std::set<std::string>{UUID}, all);

  storage.Clear();
  storage.ListAllFiles(all);
  EXPECT_TRUE(all.empty());
  EXPECT_TRUE(boost::filesystem::exists(root_ / other)); // Clear removes attachments only
}

// A crash after the bytes were written but before they were linked in place leaves a temporary
// file: it must never be served, listed or block the attachment's later creation.
TEST_F(FilesystemStorageTest, AnInterruptedCreateLeavesNothingThatReadsBack)
{
  FilesystemStorage storage(root_.string());
  boost::filesystem::create_directories(root_ / "1a" / "2b");
  SystemToolbox::WriteFile("partial",
                           (root_ / "1a" / "2b" / ("." + UUID + ".tmp-crashed")).string());

  // The test does not depend on which error is raised, only on the read failing.
  EXPECT_NE(ErrorCode_Success, GetRaisedCode([&] { storage.Read(UUID, FileContentType_Dicom); }));
  std::set<std::string> all;
  storage.ListAllFiles(all);
  EXPECT_TRUE(all.empty());

  storage.Create(UUID, "complete", 8, FileContentType_Dicom);
  EXPECT_EQ("complete", Read(storage, UUID));
}

// The file-size limit makes the write fail half-way, as a full disk would.
TEST_F(FilesystemStorageTest, AFailedWriteLeavesNoAttachment)
{
  FilesystemStorage storage(root_.string());
  // The limit is set in a child process, since it would otherwise also bind whatever this process
  // writes later.
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0)
  {
    // Going over the limit sends SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and that is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // At 16 times the limit, the content cannot fit: at most its first 4096 bytes can reach the
    // file.
    const std::string big(65536, 'x');
    const ErrorCode code =
        GetRaisedCode([&] { storage.Create(UUID, big.data(), big.size(), FileContentType_Dicom); });
    // A normal return would let the child go on with TearDown and the remaining tests. The result
    // travels to the parent as the exit status.
    _exit(code == ErrorCode_CannotWriteFile ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // The exit status has a meaning only if the child ended by itself and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));

  EXPECT_NE(ErrorCode_Success, GetRaisedCode([&] { storage.Read(UUID, FileContentType_Dicom); }));
  // Folders may stay after the failure, but no regular file may, whether attachment or temporary.
  for (const std::string& entry : Tree())
  {
    EXPECT_FALSE(boost::filesystem::is_regular_file(root_ / entry)) << entry;
  }
  // The failed attempt must not keep the UUID reserved.
  storage.Create(UUID, "x", 1, FileContentType_Dicom);
  EXPECT_EQ("x", Read(storage, UUID));
}

TEST_F(FilesystemStorageTest, ConcurrentCreatorsRemoversAndReadersOfOneUuid)
{
  FilesystemStorage storage(root_.string());
  const int threads = 8;
  for (int round = 0; round < 20; round++)
  {
    const std::string uuid = Toolbox::GenerateUuid();
    std::atomic<int> created(0);
    std::atomic<int> refused(0);
    std::atomic<int> partialReads(0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
    {
      // t is copied because the loop changes it while the threads run. The variables taken by
      // reference outlive the threads, which are joined within the same round.
      workers.emplace_back(
          [&, t]
          {
            // Each thread writes one letter of its own, so a file with bytes from two creators
            // would show mixed letters.
            const std::string content(8192, static_cast<char>('a' + t));
            const ErrorCode code = GetRaisedCode(
                [&]
                { storage.Create(uuid, content.data(), content.size(), FileContentType_Dicom); });
            (code == ErrorCode_Success ? created : refused)++;
            std::string read;
            // A read that fails is not counted. One that succeeds must give 8192 equal bytes, and
            // the size is compared first so that read[0] is only used on a full read.
            if (GetRaisedCode([&]
                              { storage.Read(uuid, FileContentType_Dicom)->MoveToString(read); }) ==
                    ErrorCode_Success &&
                (read.size() != 8192 || read.find_first_not_of(read[0]) != std::string::npos))
            {
              partialReads++;
            }
          });
    }
    for (std::thread& worker : workers)
    {
      worker.join();
    }
    // Exactly one of the eight threads wins, whichever it is, and the seven others get an error.
    EXPECT_EQ(1, created.load());
    EXPECT_EQ(threads - 1, refused.load());
    EXPECT_EQ(0, partialReads.load());
  }
  std::set<std::string> all;
  storage.ListAllFiles(all);
  // Each of the 20 rounds leaves the one attachment that its winner created.
  EXPECT_EQ(20u, all.size());

  // Then removers and readers of each of them at once: every removal succeeds, every read gives
  // the whole file or fails, and nothing is left.
  for (const std::string& uuid : all)
  {
    std::atomic<int> failedRemovals(0);
    std::atomic<int> partialReads(0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++)
    {
      workers.emplace_back(
          [&, t]
          {
            // Even threads remove and odd ones read, four of each. A remover that comes too late
            // must succeed as well.
            if (t % 2 == 0)
            {
              failedRemovals +=
                  (GetRaisedCode([&] { storage.Remove(uuid, FileContentType_Dicom); }) ==
                   ErrorCode_Success)
                      ? 0
                      : 1;
            }
            else
            {
              std::string read;
              if (GetRaisedCode(
                      [&] { storage.Read(uuid, FileContentType_Dicom)->MoveToString(read); }) ==
                      ErrorCode_Success &&
                  read.size() != 8192)
              {
                partialReads++;
              }
            }
          });
    }
    for (std::thread& worker : workers)
    {
      worker.join();
    }
    EXPECT_EQ(0, failedRemovals.load());
    EXPECT_EQ(0, partialReads.load());
  }
  storage.ListAllFiles(all);
  EXPECT_TRUE(all.empty());
  // Tree also lists folders, so those emptied by the removers must be gone too.
  EXPECT_TRUE(Tree().empty());
}

TEST_F(FilesystemStorageTest, ConcurrentUsersOfDifferentUuidsKeepTheirOwnContent)
{
  FilesystemStorage storage(root_.string());
  std::atomic<int> wrong(0);
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; t++)
  {
    workers.emplace_back(
        [&, t]
        {
          // For an even i, "abcd" replaces the first four characters of the UUID, which keeps its
          // 36 characters and puts the file below "ab/cd". For an odd i, the UUID stays as drawn.
          for (int i = 0; i < 50; i++)
            try
            {
              // Half of them share their two folders, which removers take away once empty.
              const std::string uuid =
                  (i % 2 == 0 ? "abcd" : "") + Toolbox::GenerateUuid().substr(i % 2 == 0 ? 4 : 0);
              // The content begins with its own UUID, so bytes of another attachment would be
              // noticed. Its length goes from 36 to 36 + 4900 = 4936 bytes.
              const std::string content = uuid + std::string(static_cast<size_t>(i * 100), 'z');
              storage.Create(uuid, content.data(), content.size(), FileContentType_Dicom);
              std::string read;
              storage.Read(uuid, FileContentType_Dicom)->MoveToString(read);
              wrong += (read != content) ? 1 : 0;
              // Even threads remove their attachments in the shared folders and odd threads the
              // other ones, so both kinds of folder see removals beside creations.
              if ((i + t) % 2 == 0)
              {
                storage.Remove(uuid, FileContentType_Dicom);
              }
            }
            catch (const VelkoraException&)
            {
              // An exception that left the thread's function would end the whole program, so it is
              // counted instead.
              wrong++;
            }
        });
  }
  for (std::thread& worker : workers)
  {
    worker.join();
  }
  EXPECT_EQ(0, wrong.load());
  std::set<std::string> all;
  storage.ListAllFiles(all);
  // Each of the 8 threads creates 50 attachments and removes 25 of them, which leaves 200.
  EXPECT_EQ(8u * 25u, all.size());
}

// A lasting failure (the file-size limit here, a full disk elsewhere) is raised at once, not tried
// again: the temporary files created in the attachment's folder tell the attempts.
TEST_F(FilesystemStorageTest, ALastingWriteFailureIsTriedOnce)
{
  FilesystemStorage storage(root_.string());
  boost::filesystem::create_directories(root_ / "1a" / "2b");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_LE(0, watch);
  ASSERT_LE(0, inotify_add_watch(watch, (root_ / "1a" / "2b").c_str(), IN_CREATE));
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0)
  {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(65536, 'x');
    GetRaisedCode([&] { storage.Create(UUID, big.data(), big.size(), FileContentType_Dicom); });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  int created = 0;
  alignas(inotify_event) char events[65536];
  for (ssize_t size; (size = read(watch, events, sizeof(events))) > 0;)
  {
    for (char* p = events; p < events + size;)
    {
      created++;
      p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len;
    }
  }
  close(watch);
  EXPECT_EQ(1, created);
}

// With fsyncOnWrite, the folders made for an attachment reach the device too (each in its
// parent), and an attachment whose folder cannot be synchronised is not left behind as if stored.
TEST_F(FilesystemStorageTest, SynchronisedCreatesSyncTheirNewFoldersAndUndoWhatCannotBe)
{
  FilesystemStorage storage(root_.string(), true);
  {
    std::lock_guard<std::mutex> lock(syncMutex);
    syncedFolders.clear();
  }
  storage.Create(UUID, "first", 5, FileContentType_Dicom);
  const std::string root = boost::filesystem::canonical(root_).string();
  {
    std::lock_guard<std::mutex> lock(syncMutex);
    const std::set<std::string> synced(syncedFolders.begin(), syncedFolders.end());
    EXPECT_EQ((std::set<std::string>{root, root + "/1a", root + "/1a/2b"}), synced);
    failFolderSync = true;
  }
  const std::string second = "1a2b0000-0000-4000-8000-000000000001"; // in the same folders
  const ErrorCode code =
      GetRaisedCode([&] { storage.Create(second, "second", 6, FileContentType_Dicom); });
  {
    std::lock_guard<std::mutex> lock(syncMutex);
    failFolderSync = false;
  }
  EXPECT_EQ(ErrorCode_CannotWriteFile, code);
  std::set<std::string> all;
  storage.ListAllFiles(all);
  EXPECT_EQ(std::set<std::string>{UUID}, all);
  storage.Create(second, "second", 6, FileContentType_Dicom); // a second try is no duplicate
  EXPECT_EQ("second", Read(storage, second));
}

// A symbolic link named like an attachment, or in place of one of its folders, is neither listed
// nor read: it may lead to any file of the machine.
TEST_F(FilesystemStorageTest, SymbolicLinksAreNoAttachments)
{
  FilesystemStorage storage(root_.string());
  storage.Create(UUID, "real", 4, FileContentType_Dicom);
  const boost::filesystem::path outside = root_.string() + "-outside";
  boost::filesystem::create_directories(outside / "ff");
  SystemToolbox::WriteFile("secret", (outside / "secret").string());
  const std::string linked = "1a2b0000-0000-4000-8000-0000000000aa";
  boost::filesystem::create_symlink(outside / "secret", root_ / "1a" / "2b" / linked);
  const std::string underLinkedFolder = "ffff0000-0000-4000-8000-0000000000bb";
  boost::filesystem::create_symlink(outside, root_ / "ff");
  SystemToolbox::WriteFile("secret", (outside / "ff" / underLinkedFolder).string());

  std::set<std::string> all;
  storage.ListAllFiles(all);
  EXPECT_EQ(std::set<std::string>{UUID}, all);
  for (const std::string& uuid : {linked, underLinkedFolder})
  {
    SCOPED_TRACE(uuid);
    EXPECT_EQ(ErrorCode_InexistentFile,
              GetRaisedCode([&] { storage.Read(uuid, FileContentType_Dicom); }));
    EXPECT_EQ(ErrorCode_InexistentFile,
              GetRaisedCode([&] { storage.ReadRange(uuid, FileContentType_Dicom, 0, 1); }));
    EXPECT_EQ(ErrorCode_InexistentFile, GetRaisedCode([&] { storage.GetSize(uuid); }));
  }
  boost::filesystem::remove_all(outside);
}
