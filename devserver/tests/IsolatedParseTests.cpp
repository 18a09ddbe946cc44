// Tests of IsolatedParse: a parser that crashes, loops or allocates without end in the child
// leaves the caller running, with the reason; a parse that ends gives its result.
#include "dicom/IsolatedParse.h"

#include "TestDicomFactory.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace KraleDevServer;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRALE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KRALE_TEST_SANITIZED 1
#endif
#endif

TEST(IsolatedParse, AParseThatEndsGivesBackItsResult)
{
  std::string error;
  EXPECT_TRUE(IsolatedParse::Run(error, []() { return true; }));
  EXPECT_EQ("", error);
  EXPECT_TRUE(IsolatedParse::Run(error, []() { return false; }));
}

TEST(IsolatedParse, DcmtkCrashingOnADeepFileLeavesTheCallerRunning)
{
  // DCMTK alone, without the depth check that the server puts before it.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("krale-isolated-" + std::to_string(getpid()) + ".dcm"))
                               .string();
  std::ofstream(path, std::ios::binary) << TestDicomFactory::CreateNestingAttack(200000);
  std::string error;
  EXPECT_FALSE(IsolatedParse::Run(error,
                                  [&]()
                                  {
                                    DcmFileFormat file;
                                    return file.loadFile(path.c_str()).good();
                                  }));
  EXPECT_NE(std::string::npos, error.find("crashed")) << error;
  std::filesystem::remove(path);

  EXPECT_FALSE(IsolatedParse::Run(error,
                                  []()
                                  {
                                    std::raise(SIGSEGV);
                                    return true;
                                  }));
  EXPECT_NE(std::string::npos, error.find("crashed")) << error;
}

TEST(IsolatedParse, AParseThatNeverEndsIsStopped)
{
  std::string error;
  EXPECT_FALSE(IsolatedParse::Run(
      error,
      []()
      {
        for (volatile unsigned long i = 0;; i++)
        {
        }
        return true;
      },
      1));
  EXPECT_NE(std::string::npos, error.find("within 1 s")) << error;
}

TEST(IsolatedParse, AParseThatTakesTooMuchMemoryIsStopped)
{
#ifdef KRALE_TEST_SANITIZED
  GTEST_SKIP() << "the sanitizers' reserved address space leaves no room for a memory limit";
#else
  std::string error;
  EXPECT_FALSE(IsolatedParse::Run(
      error,
      []()
      {
        std::vector<char> huge(size_t(512) << 20, 1);
        return huge[12345] == 1;
      },
      10, size_t(64) << 20));
  EXPECT_NE(std::string::npos, error.find("more than 64 MB")) << error;
#endif
}
