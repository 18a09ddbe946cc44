// Tests of the system toolbox: files and folders in a scratch folder, processes, clock, network.
#include "Toolbox/SystemToolbox.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/regex.hpp>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;
using Velkora::TestSupport::GetRaisedDetails;

namespace
{
  // A fresh folder per test, removed afterwards.
  class SystemToolboxFiles : public ::testing::Test
  {
  protected:
    std::string folder_;

    void SetUp() override
    {
      const boost::filesystem::path p = boost::filesystem::temp_directory_path() /
                                        boost::filesystem::unique_path("krale-systoolbox-%%%%%%%%");
      boost::filesystem::create_directory(p);
      folder_ = p.string();
    }

    void TearDown() override { boost::filesystem::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

    std::string MakeFile(const std::string& name, const std::string& content) const
    {
      const std::string path = PathOf(name);
      FILE* f = fopen(path.c_str(), "wb");
      EXPECT_NE(nullptr, f);
      if (f != nullptr)
      {
        EXPECT_EQ(content.size(), fwrite(content.data(), 1, content.size(), f));
        fclose(f);
      }
      return path;
    }

    // The names in the folder, so that a test sees any temporary file left behind.
    std::set<std::string> ListFolder() const
    {
      std::set<std::string> names;
      for (const auto& entry : boost::filesystem::directory_iterator(folder_))
      {
        names.insert(entry.path().filename().string());
      }
      return names;
    }

    std::string Read(const std::string& path) const
    {
      std::string content;
      SystemToolbox::ReadFile(content, path);
      return content;
    }
  };

  std::string Digits(size_t size)
  {
    std::string s;
    for (size_t i = 0; i < size; i++)
    {
      s.push_back(static_cast<char>('0' + i % 10));
    }
    return s;
  }
} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TEST_F(SystemToolboxFiles, ReadFileRangeTable)
{
  const std::string path = MakeFile("f", Digits(15));
  struct Case
  {
    uint64_t start;
    uint64_t end;
    bool throwIfOverflow;
    ErrorCode expectedCode;
    const char* expected;
  };
  const Case cases[] = {
      {10, 20, false, ErrorCode_Success, "01234"},
      {10, 20, true, ErrorCode_ParameterOutOfRange, ""},
      {20, 30, false, ErrorCode_Success, ""},
      {15, 15, true, ErrorCode_Success, ""},
      {5, 5, false, ErrorCode_Success, ""},
      {0, 15, true, ErrorCode_Success, "012345678901234"},
      {3, 6, true, ErrorCode_Success, "345"},
      {6, 3, false, ErrorCode_ParameterOutOfRange, ""},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    std::string content = "stale";
    EXPECT_EQ(c.expectedCode, GetRaisedCode(
                                  [&] {
                                    SystemToolbox::ReadFileRange(content, path, c.start, c.end,
                                                                 c.throwIfOverflow);
                                  }));
    if (c.expectedCode == ErrorCode_Success)
    {
      EXPECT_EQ(c.expected, content);
    }
  }
  EXPECT_EQ("Reading beyond the end of a file", GetRaisedDetails(
                                                    [&]
                                                    {
                                                      std::string content;
                                                      SystemToolbox::ReadFileRange(content, path,
                                                                                   10, 20, true);
                                                    }));
}

TEST_F(SystemToolboxFiles, ReadHeaderTable)
{
  struct Case
  {
    std::string content;
    bool expectedResult;
    std::string expected;
  };
  const Case cases[] = {
      {"ab", false, "ab"}, {"", false, ""}, {Digits(10), true, "0123"}, {"abcd", true, "abcd"}};
  for (const Case& c : cases)
  {
    const std::string path = MakeFile("h", c.content);
    std::string header = "stale";
    EXPECT_EQ(c.expectedResult, SystemToolbox::ReadHeader(header, path, 4)) << c.content;
    EXPECT_EQ(c.expected, header);
  }
}

TEST_F(SystemToolboxFiles, ReadRefusesWhatIsNotARegularFile)
{
  std::string content;
  for (const std::string& path : {folder_, PathOf("missing")})
  {
    EXPECT_EQ(ErrorCode_RegularFileExpected,
              GetRaisedCode([&] { SystemToolbox::ReadFile(content, path, false); }));
    EXPECT_EQ("The path does not point to a regular file: " + path,
              GetRaisedDetails([&] { SystemToolbox::ReadFile(content, path, false); }));
    EXPECT_EQ(ErrorCode_RegularFileExpected,
              GetRaisedCode([&] { SystemToolbox::ReadHeader(content, path, 4); }));
    EXPECT_EQ(ErrorCode_RegularFileExpected,
              GetRaisedCode([&] { SystemToolbox::ReadFileRange(content, path, 0, 1, false); }));
  }
}

TEST_F(SystemToolboxFiles, ReadFileKeepsEveryByte)
{
  std::string all;
  for (int i = 0; i < 256; i++)
  {
    all.push_back(static_cast<char>(i));
  }
  const std::string path = MakeFile("bytes", all + all);
  EXPECT_EQ(all + all, Read(path));
  EXPECT_EQ(512u, SystemToolbox::GetFileSize(path));
  EXPECT_EQ(ErrorCode_InexistentFile,
            GetRaisedCode([&] { SystemToolbox::GetFileSize(PathOf("missing")); }));
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST_F(SystemToolboxFiles, WriteFileReplacesAndLeavesNothingBehind)
{
  const std::string path = PathOf("out");
  for (bool flush : {false, true})
  {
    SystemToolbox::WriteFile(Digits(100000), path, flush);
    EXPECT_EQ(Digits(100000), Read(path));
    SystemToolbox::WriteFile(std::string("short"), path, flush);
    EXPECT_EQ("short", Read(path));
    SystemToolbox::WriteFile(std::string(), path, flush);
    EXPECT_EQ("", Read(path));
    SystemToolbox::WriteFile(nullptr, 0, path, flush);
    EXPECT_EQ("", Read(path));
  }
  EXPECT_EQ(std::set<std::string>{"out"}, ListFolder());
}

TEST_F(SystemToolboxFiles, WriteFileKeepsPermissionsAndLinks)
{
  const std::string path = MakeFile("target", "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  ASSERT_EQ(0, symlink("target", PathOf("link").c_str()));

  SystemToolbox::WriteFile(std::string("new"), PathOf("link"));
  EXPECT_TRUE(boost::filesystem::is_symlink(PathOf("link")));
  EXPECT_EQ("new", Read(path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);

  // A dangling link creates the file it names, as writing through it always did.
  ASSERT_EQ(0, symlink("created", PathOf("dangling").c_str()));
  SystemToolbox::WriteFile(std::string("x"), PathOf("dangling"));
  EXPECT_EQ("x", Read(PathOf("created")));
  EXPECT_EQ((std::set<std::string>{"created", "dangling", "link", "target"}), ListFolder());
}

TEST_F(SystemToolboxFiles, FailedWriteKeepsTheOldContent)
{
  const std::string path = MakeFile("kept", "old content");

  // A file-size limit makes write() fail with EFBIG part of the way, as a full disk would.
  struct sigaction ignore = {};
  struct sigaction previousAction;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGXFSZ, &ignore, &previousAction));
  struct rlimit previous;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &previous));
  struct rlimit small = previous;
  small.rlim_cur = 4096;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));

  const ErrorCode code = GetRaisedCode([&] { SystemToolbox::WriteFile(Digits(100000), path); });

  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &previous));
  ASSERT_EQ(0, sigaction(SIGXFSZ, &previousAction, nullptr));

  EXPECT_EQ(ErrorCode_CannotWriteFile, code);
  EXPECT_EQ("old content", Read(path));
  EXPECT_EQ(std::set<std::string>{"kept"}, ListFolder());
}

TEST_F(SystemToolboxFiles, WriteFailuresAreCannotWriteFile)
{
  boost::filesystem::create_directory(PathOf("dir"));
  MakeFile("dir/inside", "x");
  const std::string paths[] = {PathOf("missing/out"), PathOf("dir"), folder_ + "/"};
  for (const std::string& path : paths)
  {
    EXPECT_EQ(ErrorCode_CannotWriteFile,
              GetRaisedCode([&] { SystemToolbox::WriteFile(std::string("data"), path); }))
        << path;
  }
  EXPECT_EQ("x", Read(PathOf("dir/inside")));
  EXPECT_EQ(std::set<std::string>{"dir"}, ListFolder());
  EXPECT_EQ(ErrorCode_CannotWriteFile,
            GetRaisedCode([&] { SystemToolbox::WriteFile(nullptr, 3, PathOf("null")); }));
}

// What a rename over the path would not keep (the kind of file, its other names, its owner, its
// folder's permissions) is written in place instead. (No device here: a regression would replace
// it by a regular file.)
TEST_F(SystemToolboxFiles, WriteFileKeepsWhatARenameWouldNot)
{
  // A FIFO stays one, and its reader gets the bytes (fewer than a pipe holds, so that the
  // writer needs no reading thread).
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_LE(0, reader);
  SystemToolbox::WriteFile(std::string("through the pipe"), fifo);
  char received[64];
  const ssize_t size = read(reader, received, sizeof(received));
  close(reader);
  EXPECT_EQ("through the pipe", std::string(received, size > 0 ? static_cast<size_t>(size) : 0));
  struct stat st;
  ASSERT_EQ(0, lstat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Both names of a hard link see the new content.
  const std::string first = MakeFile("first", "old");
  ASSERT_EQ(0, link(first.c_str(), PathOf("second").c_str()));
  SystemToolbox::WriteFile(std::string("shared"), first);
  EXPECT_EQ("shared", Read(PathOf("second")));
  ASSERT_EQ(0, stat(first.c_str(), &st));
  EXPECT_EQ(2u, st.st_nlink);
  EXPECT_EQ((std::set<std::string>{"fifo", "first", "second"}), ListFolder());
}

TEST_F(SystemToolboxFiles, WriteFileKeepsTheOwnerAndWritesInFoldersItCannotWrite)
{
  const std::string path = MakeFile("theirs", "old");
  if (geteuid() == 0)
  {
    // Root replaces nobody's file by a file of its own.
    ASSERT_EQ(0, chown(path.c_str(), 12345, 12345));
    SystemToolbox::WriteFile(std::string("new"), path);
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(12345u, st.st_uid);
    EXPECT_EQ(12345u, st.st_gid);
  }
  else
  {
    // A writable file in a folder the caller may not write.
    ASSERT_EQ(0, chmod(folder_.c_str(), 0555));
    EXPECT_NO_THROW(SystemToolbox::WriteFile(std::string("new"), path));
    ASSERT_EQ(0, chmod(folder_.c_str(), 0755));
  }
  EXPECT_EQ("new", Read(path));
  EXPECT_EQ(std::set<std::string>{"theirs"}, ListFolder());
}

// ---------------------------------------------------------------------------------------------
// Tests, removal and folders

TEST_F(SystemToolboxFiles, KindsOfEntries)
{
  const std::string file = MakeFile("file", "x");
  ASSERT_EQ(0, symlink("file", PathOf("link").c_str()));
  ASSERT_EQ(0, symlink("nowhere", PathOf("dangling").c_str()));
  struct Case
  {
    std::string path;
    bool existing;
    bool regular;
  };
  const Case cases[] = {{file, true, true},
                        {PathOf("link"), true, true},
                        {folder_, true, false},
                        {PathOf("missing"), false, false},
                        {PathOf("dangling"), false, false},
                        {PathOf("file/below"), false, false}};
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.existing, SystemToolbox::IsExistingFile(c.path)) << c.path;
    EXPECT_EQ(c.regular, SystemToolbox::IsRegularFile(c.path)) << c.path;
  }
}

TEST_F(SystemToolboxFiles, RemoveFile)
{
  const std::string file = MakeFile("file", "x");
  SystemToolbox::RemoveFile(PathOf("missing"));
  EXPECT_EQ(ErrorCode_RegularFileExpected,
            GetRaisedCode([&] { SystemToolbox::RemoveFile(folder_); }));
  EXPECT_TRUE(boost::filesystem::is_directory(folder_));
  SystemToolbox::RemoveFile(file);
  EXPECT_FALSE(SystemToolbox::IsExistingFile(file));
}

TEST_F(SystemToolboxFiles, MakeDirectory)
{
  SystemToolbox::MakeDirectory(PathOf("a/b/c"));
  EXPECT_TRUE(boost::filesystem::is_directory(PathOf("a/b/c")));
  SystemToolbox::MakeDirectory(PathOf("a/b"));
  SystemToolbox::MakeDirectory(PathOf("x/y/"));
  EXPECT_TRUE(boost::filesystem::is_directory(PathOf("x/y")));

  const std::string file = MakeFile("file", "x");
  EXPECT_EQ(ErrorCode_DirectoryOverFile,
            GetRaisedCode([&] { SystemToolbox::MakeDirectory(file); }));
  EXPECT_EQ(ErrorCode_MakeDirectory,
            GetRaisedCode([&] { SystemToolbox::MakeDirectory(file + "/below"); }));
}

TEST_F(SystemToolboxFiles, OpenFile)
{
  EXPECT_EQ(nullptr, SystemToolbox::OpenFile(PathOf("missing"), FileMode_ReadBinary));
  FILE* f = SystemToolbox::OpenFile(PathOf("new"), FileMode_WriteBinary);
  ASSERT_NE(nullptr, f);
  fputs("abc", f);
  fclose(f);
  EXPECT_EQ("abc", Read(PathOf("new")));
  EXPECT_EQ(
      ErrorCode_ParameterOutOfRange,
      GetRaisedCode([&] { SystemToolbox::OpenFile(PathOf("new"), static_cast<FileMode>(2)); }));
}

TEST(SystemToolboxPaths, InterpretRelativePath)
{
  EXPECT_EQ("/etc/a/b", SystemToolbox::InterpretRelativePath("/etc", "a/b"));
  EXPECT_EQ("/x", SystemToolbox::InterpretRelativePath("/etc", "/x"));
  EXPECT_EQ("/etc/a", SystemToolbox::InterpretRelativePath("/etc/", "a"));
  EXPECT_EQ("base/a", SystemToolbox::InterpretRelativePath("base", "a"));
}

TEST(SystemToolboxPaths, Executable)
{
  char* real = realpath("/proc/self/exe", nullptr);
  ASSERT_NE(nullptr, real);
  const std::string expected(real);
  free(real);
  EXPECT_EQ(expected, SystemToolbox::GetPathToExecutable());
  EXPECT_EQ(boost::filesystem::path(expected).parent_path().string(),
            SystemToolbox::GetDirectoryOfExecutable());
}

// ---------------------------------------------------------------------------------------------
// Processes and environment

namespace
{
  void IgnoreAlarm(int) {}
} // namespace

TEST(SystemToolboxCommand, StatusAndVerbatimArguments)
{
  SystemToolbox::ExecuteSystemCommand("true", {});

  // The program sees its arguments exactly; no shell interprets them.
  const std::string tricky = "a b;$(exit 3)'\"*";
  SystemToolbox::ExecuteSystemCommand("sh", {"-c", "[ \"$1\" = \"$2\" ]", "sh", tricky, tricky});

  struct Case
  {
    std::string command;
    std::vector<std::string> arguments;
    const char* details;
  };
  const Case cases[] = {
      {"sh", {"-c", "exit 2"}, "System command failed with status code 512"},
      {"false", {}, "System command failed with status code 256"},
      {"krale-no-such-program", {}, "System command failed with status code 256"},
      {"sh", {"-c", "[ \"$1\" = x ]", "sh", tricky}, "System command failed with status code 256"},
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(ErrorCode_SystemCommand,
              GetRaisedCode([&] { SystemToolbox::ExecuteSystemCommand(c.command, c.arguments); }));
    EXPECT_EQ(c.details, GetRaisedDetails(
                             [&] { SystemToolbox::ExecuteSystemCommand(c.command, c.arguments); }));
  }
}

TEST(SystemToolboxCommand, WaitSurvivesSignals)
{
  // A handler without SA_RESTART interrupts waitpid() with EINTR while the child runs.
  struct sigaction action = {};
  struct sigaction previous;
  action.sa_handler = IgnoreAlarm;
  ASSERT_EQ(0, sigaction(SIGALRM, &action, &previous));
  struct itimerval timer = {};
  timer.it_value.tv_usec = 20000;
  timer.it_interval.tv_usec = 20000;
  ASSERT_EQ(0, setitimer(ITIMER_REAL, &timer, nullptr));

  const ErrorCode code =
      GetRaisedCode([] { SystemToolbox::ExecuteSystemCommand("sleep", {"0.2"}); });

  timer = {};
  setitimer(ITIMER_REAL, &timer, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(ErrorCode_Success, code);
}

TEST(SystemToolboxProcess, EnvironmentAndIdentity)
{
  ASSERT_EQ(0, setenv("KRALE_TEST_VARIABLE", "x=y=", 1));
  std::map<std::string, std::string> env = {{"stale", "1"}};
  SystemToolbox::GetEnvironmentVariables(env);
  EXPECT_EQ("x=y=", env["KRALE_TEST_VARIABLE"]);
  EXPECT_EQ(0u, env.count("stale"));
  unsetenv("KRALE_TEST_VARIABLE");

  EXPECT_EQ(static_cast<int>(getpid()), SystemToolbox::GetProcessId());
  EXPECT_GE(SystemToolbox::GetHardwareConcurrency(), 1u);
}

TEST(SystemToolboxProcess, MacAddressesAreWellFormed)
{
  std::set<std::string> macs = {"stale"};
  SystemToolbox::GetMacAddresses(macs);
  const boost::regex shape("([0-9a-f]{2}:){5}[0-9a-f]{2}");
  for (const std::string& mac : macs)
  {
    EXPECT_TRUE(boost::regex_match(mac, shape)) << mac;
  }
}

TEST(SystemToolboxClock, Forms)
{
  const boost::regex iso("20[0-9]{6}T[0-9]{6}");
  EXPECT_TRUE(boost::regex_match(SystemToolbox::GetNowIsoString(true), iso));
  EXPECT_TRUE(boost::regex_match(SystemToolbox::GetNowIsoString(false), iso));

  for (bool utc : {true, false})
  {
    std::string date;
    std::string time;
    SystemToolbox::GetNowDicom(date, time, utc);
    EXPECT_TRUE(boost::regex_match(date, boost::regex("20[0-9]{6}"))) << date;
    EXPECT_TRUE(boost::regex_match(time, boost::regex("[0-2][0-9][0-5][0-9][0-6][0-9]\\.[0-9]{6}")))
        << time;
  }
}
