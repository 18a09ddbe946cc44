// Tests of temporary files and of the append-only file buffer.
#include "FileStorage/FileBuffer.h"
#include "FileStorage/TemporaryFile.h"

#include "Toolbox/SystemToolbox.h"
#include "Toolbox/Toolbox.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <unistd.h>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;
using Velkora::TestSupport::GetRaisedDetails;

namespace
{
  // Checks TemporaryFile and FileBuffer against the real file system. The two file tests each make
  // a folder with a random name under the system's temporary directory, so that parallel runs
  // can't collide, and use inner scopes to decide when the destructor runs. Failures are compared
  // through DetailsOf for the message and GetRaisedCode for the code. The last test needs no
  // folder and covers the order of calls that FileBuffer accepts.
  class TemporaryFileTest : public TestSupport::LogCaptureTest
  {
  };
} // namespace

TEST_F(TemporaryFileTest, IsCreatedAtOnceForItsOwnerOnly)
{
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / ("tmpfile-test-" + Toolbox::GenerateUuid());
  boost::filesystem::create_directories(folder);
  // Declared outside the scope so that the path can still be checked once the file object is gone.
  std::string path;
  {
    TemporaryFile file(folder.string(), ".dcm");
    path = file.GetPath();
    const std::string name = boost::filesystem::path(path).filename().string();
    const std::string prefix = "Velkora-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(folder.string(), boost::filesystem::path(path).parent_path().string());
    // 36 characters of UUID and 4 of ".dcm". This is an ASSERT because the substr calls below rely
    // on the length.
    ASSERT_EQ(prefix.size() + 36 + 4, name.size());
    EXPECT_EQ(prefix, name.substr(0, prefix.size()));
    EXPECT_TRUE(Toolbox::IsUuid(name.substr(prefix.size(), 36)));
    EXPECT_EQ(".dcm", name.substr(name.size() - 4));

    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The mask keeps the nine permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    EXPECT_EQ(0u, file.GetFileSize());

    file.Write("patient data");
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777); // Still private once written
    std::string content;
    file.Read(content);
    EXPECT_EQ("patient data", content);
    // The end is exclusive: "patient " fills offsets 0 to 7, so [8, 12) is "data".
    file.ReadRange(content, 8, 12, true);
    EXPECT_EQ("data", content);
    // Touch is expected to leave an empty file, even after the 12 bytes written above.
    file.Touch();
    EXPECT_EQ(0u, file.GetFileSize());
  }
  // The scope has ended, so the destructor must have deleted the file.
  EXPECT_FALSE(boost::filesystem::exists(path));
  boost::filesystem::remove_all(folder);

  TemporaryFile inSystemFolder;
  EXPECT_EQ(boost::filesystem::temp_directory_path().string(),
            boost::filesystem::path(inSystemFolder.GetPath()).parent_path().string());
}

TEST_F(TemporaryFileTest, ExplainsFailuresAndNeverThrowsFromItsDestructor)
{
  const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() / ("tmpfile-test-" + Toolbox::GenerateUuid());
  boost::filesystem::create_directories(folder);
  {
    TemporaryFile file(folder.string(), "");
    boost::filesystem::remove_all(folder); // Another process cleaned the folder
    EXPECT_EQ("Can't create temporary file \"" + file.GetPath() +
                  "\" with 3 bytes: Check you have write access to the temporary directory and "
                  "that it is not full",
              GetRaisedDetails([&] { file.Write("abc"); }));
    EXPECT_EQ("Can't read temporary file \"" + file.GetPath() +
                  "\": Another process has corrupted the temporary directory",
              GetRaisedDetails(
                  [&]
                  {
                    std::string content;
                    file.Read(content);
                  }));
  } // The file is gone already: the destructor must stay quiet about it

  EXPECT_EQ(ErrorCode_CannotWriteFile,
            GetRaisedCode([&] { TemporaryFile file((folder / "missing").string(), ".x"); }));
}

TEST_F(TemporaryFileTest, FileBufferAppendsThenReadsOnce)
{
  FileBuffer buffer;
  buffer.Append("ab", 2);
  // An empty chunk may come with a null pointer and must add nothing.
  buffer.Append(nullptr, 0);
  buffer.Append("cd", 2);
  std::string content;
  buffer.Read(content);
  EXPECT_EQ("abcd", content);
  // A second read gives the same content, but reading closes the buffer to further appends.
  buffer.Read(content);
  EXPECT_EQ("abcd", content);
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { buffer.Append("e", 1); }));
}
