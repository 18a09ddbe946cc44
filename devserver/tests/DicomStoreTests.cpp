// Tests of DicomStore on a folder of its own: uploads written whole or not at all, and deletions
// that say what really happened to the user's files.
#include "dicom/DicomStore.h"

#include "TestDicomFactory.h"
#include "common/HttpError.h"
#include "common/ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/InstanceFiles.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <unistd.h>

using namespace KraleDevServer;
namespace fs = std::filesystem;

class DicomStoreTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    folder_ = fs::temp_directory_path() /
              ("krale-store-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "nested");
    TestDicomFactory::ImageSpec spec;
    spec.values.assign(4, 5);
    TestDicomFactory::Save(*TestDicomFactory::CreateImage(spec), (folder_ / "nested/ct").string());
    store_.reset(new DicomStore(index_, folder_.string()));
    store_->Scan();
    ASSERT_EQ(1u, index_.GetCount(ResourceLevel_Instance));
    instance_ = index_.List(ResourceLevel_Instance)[0];
    ServerLog::SetListener(
        [this](LogLevel, const std::string&, const std::string& text)
        {
          std::lock_guard<std::mutex> lock(mutex_);
          log_ += text + "\n";
        });
  }

  void TearDown() override
  {
    ServerLog::SetListener(ServerLog::Listener());
    fs::remove_all(folder_);
  }

  // The status of the HttpError that deleting the instance raises, 200 when it succeeds.
  int DeleteInstance()
  {
    try
    {
      return store_->Delete(ResourceLevel_Instance, instance_) ? 200 : 404;
    }
    catch (const HttpError& error)
    {
      return error.GetStatus();
    }
  }

  std::string GetLog()
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }

  fs::path folder_;
  DicomIndex index_;
  std::unique_ptr<DicomStore> store_;
  std::string instance_;
  std::mutex mutex_;
  std::string log_;
};

TEST_F(DicomStoreTest, DeletingAFileThatIsGoneAnswers404)
{
  fs::remove(folder_ / "nested/ct");
  EXPECT_EQ(404, DeleteInstance());
  EXPECT_EQ(0u, index_.GetCount(ResourceLevel_Instance)); // it is gone, so is its index entry
  EXPECT_NE(std::string::npos, GetLog().find("0 files moved to .deleted, 1 already gone")) << log_;
}

TEST_F(DicomStoreTest, ReadsOfAnInstanceBeingDeletedAnswer404)
{
  // The moment between the move of the file and the removal from the index.
  InstanceFiles files(index_);
  const std::string path = files.GetInstance(instance_).filePath;
  fs::rename(path, folder_ / "moved");
  DicomResource instance;
  try
  {
    files.Load(instance, instance_);
    FAIL() << "loaded";
  }
  catch (const HttpError& error)
  {
    EXPECT_EQ(404, error.GetStatus()) << error.what();
  }
  std::string bytes;
  EXPECT_FALSE(files.ReadInstanceFile(bytes, instance_));

  // A file that is there but unreadable stays a server fault.
  std::ofstream(path, std::ios::binary) << "not DICOM";
  try
  {
    files.Load(instance, instance_);
    FAIL() << "loaded";
  }
  catch (const HttpError& error)
  {
    EXPECT_EQ(500, error.GetStatus()) << error.what();
  }
}

TEST_F(DicomStoreTest, AFailedMoveAnswers500AndKeepsTheInstance)
{
  // A file where the trash needs a folder: the move cannot happen (whoever runs the server).
  fs::create_directories(folder_ / ".deleted");
  std::ofstream(folder_ / ".deleted/nested") << "in the way";
  EXPECT_EQ(500, DeleteInstance());
  EXPECT_TRUE(fs::is_regular_file(folder_ / "nested/ct"));
  EXPECT_EQ(1u, index_.GetCount(ResourceLevel_Instance));
  EXPECT_NE(std::string::npos, GetLog().find("Could not delete Instance")) << log_;
  EXPECT_EQ(std::string::npos, GetLog().find("Deleted")) << log_;
}

TEST_F(DicomStoreTest, ATrashThatIsNotARealDirectoryIsRefused)
{
  const fs::path outside = folder_.string() + "-outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, folder_ / ".deleted");
  EXPECT_EQ(500, DeleteInstance());
  EXPECT_TRUE(fs::is_regular_file(folder_ / "nested/ct"));
  EXPECT_TRUE(fs::is_empty(outside));

  // A link further down the trash is refused as well.
  fs::remove(folder_ / ".deleted");
  fs::create_directories(folder_ / ".deleted");
  fs::create_directory_symlink(outside, folder_ / ".deleted/nested");
  EXPECT_EQ(500, DeleteInstance());
  EXPECT_TRUE(fs::is_empty(outside));
  fs::remove_all(outside);
}

TEST_F(DicomStoreTest, TheTrashNeverOverwritesAVersion)
{
  // A thousand earlier versions of the same name: the next one still gets a name of its own.
  fs::create_directories(folder_ / ".deleted/nested");
  for (int i = 0; i < 1000; i++)
    std::ofstream(folder_ / ".deleted/nested" / (i == 0 ? "ct" : "ct-" + std::to_string(i))) << i;
  EXPECT_EQ(200, DeleteInstance());
  EXPECT_TRUE(fs::is_regular_file(folder_ / ".deleted/nested/ct-1000"));
  std::ifstream kept(folder_ / ".deleted/nested/ct-999");
  std::string text;
  kept >> text;
  EXPECT_EQ("999", text);
}

TEST_F(DicomStoreTest, UploadsGoThroughATemporaryFileThatScanSkips)
{
  TestDicomFactory::ImageSpec spec;
  spec.sopInstanceUid += ".2";
  spec.values.assign(4, 6);
  const std::string bytes = TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));

  InstanceSummary summary;
  EXPECT_EQ(DicomStore::StoreResult_Success, store_->Store(summary, bytes));
  EXPECT_EQ(bytes.size(), fs::file_size(summary.filePath));
  EXPECT_EQ(DicomStore::StoreResult_AlreadyStored, store_->Store(summary, bytes));
  EXPECT_THROW(store_->Store(summary, bytes.substr(0, 100)), HttpError);

  // Nothing is left behind, and a temporary file left by a crash is never indexed.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
    EXPECT_NE(0u, entry.path().filename().string().find(DicomStore::TEMPORARY_PREFIX));
  spec.sopInstanceUid += ".3";
  const std::string leftover = store_->CreateTemporaryFile();
  std::ofstream(leftover, std::ios::binary)
      << TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));
  DicomIndex index;
  DicomStore(index, folder_.string()).Scan();
  EXPECT_EQ(2u, index.GetCount(ResourceLevel_Instance));
  EXPECT_TRUE(fs::exists(leftover)); // it may be an upload of another server, in progress

  // One untouched for hours was left by a server that was killed: removed at start.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(2));
  DicomIndex again;
  DicomStore(again, folder_.string()).Scan();
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_NE(std::string::npos, GetLog().find("Removed " + leftover)) << GetLog();
}

TEST_F(DicomStoreTest, LinksToFilesOutsideTheFolderAreSkippedUnlessFollowed)
{
  const fs::path outside = folder_.string() + "-outside";
  fs::create_directories(outside);
  TestDicomFactory::ImageSpec spec;
  spec.sopInstanceUid += ".4";
  spec.values.assign(4, 7);
  TestDicomFactory::Save(*TestDicomFactory::CreateImage(spec), (outside / "secret").string());
  fs::create_symlink(outside / "secret", folder_ / "link");
  fs::create_symlink(folder_ / "nested/ct", folder_ / "inside-link"); // the same instance again

  DicomIndex index;
  DicomStore store(index, folder_.string());
  store.Scan();
  EXPECT_EQ(1u, index.GetCount(ResourceLevel_Instance));
  EXPECT_NE(std::string::npos, GetLog().find("link: a symbolic link to " + outside.string()))
      << GetLog();

  DicomIndex followed;
  DicomStore following(followed, folder_.string());
  following.SetFollowSymlinks(true);
  following.Scan();
  EXPECT_EQ(2u, followed.GetCount(ResourceLevel_Instance));
  fs::remove_all(outside);
}

TEST_F(DicomStoreTest, DeeplyNestedFilesAreSkippedAtStartUp)
{
  // Each of them stopped the server at start-up, inside DCMTK's parser.
  const TestDicomFactory::AttackEncoding encodings[] = {
      TestDicomFactory::AttackEncoding_Explicit, TestDicomFactory::AttackEncoding_Deflated,
      TestDicomFactory::AttackEncoding_JpipDeflated,
      TestDicomFactory::AttackEncoding_ImplicitUnnamed};
  for (const TestDicomFactory::AttackEncoding encoding : encodings)
    std::ofstream((folder_ / ("attack" + std::to_string(encoding) + ".dcm")).string(),
                  std::ios::binary)
        << TestDicomFactory::CreateNestingAttack(10000, encoding);

  DicomIndex index;
  DicomStore(index, folder_.string()).Scan();
  EXPECT_EQ(1u, index.GetCount(ResourceLevel_Instance));
  const std::string log = GetLog();
  for (const TestDicomFactory::AttackEncoding encoding : encodings)
    EXPECT_NE(std::string::npos,
              log.find("Skipping " +
                       (folder_ / ("attack" + std::to_string(encoding) + ".dcm")).string() +
                       ": its sequences nest deeper"))
        << log;
}

// A CT slice whose pixel data was cut off reads up to its pixel data, as indexing reads it:
// left in, it would fail every answer about its series.
TEST_F(DicomStoreTest, ACtSliceWithoutItsWholePixelDataIsSkipped)
{
  TestDicomFactory::ImageSpec spec;
  spec.rows = 64;
  spec.columns = 64;
  spec.values.assign(64 * 64, 100);
  for (const char* modality : {"CT", "MR"})
  {
    spec.modality = modality;
    spec.sopClassUid =
        spec.modality == "CT" ? "1.2.840.10008.5.1.4.1.1.2" : "1.2.840.10008.5.1.4.1.1.4";
    spec.sopInstanceUid += ".7";
    const std::string whole = TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));
    std::ofstream((folder_ / (std::string(modality) + "-cut.dcm")).string(), std::ios::binary)
        << whole.substr(0, whole.size() - 1000);
  }
  DicomFileLoader::RegisterCodecs();
  DicomFileLoader::ShowDcmtkErrors(false);
  DicomIndex index;
  DicomStore(index, folder_.string()).Scan();
  const std::string log = GetLog();
  EXPECT_NE(std::string::npos, log.find("Skipping " + (folder_ / "CT-cut.dcm").string() +
                                        ": its pixel data cannot be read"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("MR-cut.dcm")) << "only CT slices are read whole";
  EXPECT_EQ(2u, index.GetCount(ResourceLevel_Instance)) << "the folder's own slice, and the MR";
}

TEST_F(DicomStoreTest, EverySkippedFileIsNamedOnceWithItsReason)
{
  std::ofstream((folder_ / "notes.txt").string()) << "not an image";
  // A DICOM file cut in the middle of its data set: DCMTK's parser fails on it.
  TestDicomFactory::ImageSpec spec;
  spec.sopInstanceUid += ".2";
  spec.values.assign(4, 7);
  const std::string whole = TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));
  std::ofstream((folder_ / "nested/cut.dcm").string(), std::ios::binary)
      << whole.substr(0, whole.size() / 2);

  // As the server sets DCMTK up (without --verbose).
  DicomFileLoader::RegisterCodecs();
  DicomFileLoader::ShowDcmtkErrors(false);
  testing::internal::CaptureStderr();
  DicomIndex index;
  DicomStore(index, folder_.string()).Scan();
  const std::string console = testing::internal::GetCapturedStderr();

  EXPECT_EQ(1u, index.GetCount(ResourceLevel_Instance));
  const std::string log = GetLog();
  for (const fs::path& skipped : {folder_ / "notes.txt", folder_ / "nested/cut.dcm"})
  {
    const std::string line = "Skipping " + skipped.string() + ": ";
    const size_t first = log.find(line);
    ASSERT_NE(std::string::npos, first) << log;
    EXPECT_EQ(std::string::npos, log.find(line, first + 1)) << log;
    EXPECT_NE('\n', log[first + line.size()]) << "a reason follows: " << log;
  }
  EXPECT_NE(std::string::npos, log.find("(2 files skipped)")) << log;

  // DCMTK's own messages ("E: ..."), which name no file, stay off the console: only the
  // server's entries reach it.
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(std::string::npos, line.find(" server] ")) << line;
}
