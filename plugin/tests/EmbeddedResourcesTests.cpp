// Tests of the access functions over the embedded files.
#include "EmbeddedResources.h"
#include "PluginLibrary.h"
#include "tests/support/FrameworkTestSupport.h"

#include "Core/VelkoraException.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace EmbeddedResources;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Compares the files embedded in the plug-in with their sources on disk, and checks how the
  // access functions refuse bad arguments. The table pairs each id with a source path, and the
  // first test reads that source at run time, so the source folders must still hold what was
  // embedded at build time. The other tests pass ids that stand for nothing and expect each access
  // function to raise the same out-of-range code.
  struct File
  {
    FileResourceId id;
    const char* source;
  };

  const File FILES[] = {
      {HALVORIN_MODULE, KRALE_WASM_DIR "/HalvorinWasm.wasm"},
      {EXPLORER_EXTENSION, KRALE_PLUGIN_WEB_DIR "/explorer.js"},
      {HALVORIN_MODULE_LOADER, KRALE_WASM_DIR "/HalvorinWasm.js"},
      {VIEWER_PAGE, KRALE_PLUGIN_WEB_DIR "/index.html"},
      {HALVORIN_LAUNCHER, KRALE_PLUGIN_WEB_DIR "/HalvorinWasmApp.js"},
      {JQUERY, KRALE_JQUERY_FILE},
      {AXIOS, KRALE_AXIOS_FILE},
  };
} // namespace

TEST(EmbeddedResources, EachFileIsItsSourceByteForByte)
{
  for (const File& file : FILES)
  {
    SCOPED_TRACE(file.source);
    const std::string expected = VelkoraPlugins::Testing::ReadSourceFile(file.source);
    // The size must stop the test when it differs, because memcmp below reads that many bytes from
    // the embedded buffer and could run past its end.
    ASSERT_EQ(expected.size(), GetFileResourceSize(file.id));
    EXPECT_EQ(0, memcmp(expected.data(), GetFileResourceBuffer(file.id), expected.size()));
    EXPECT_EQ(GetFileResourceBuffer(file.id), GetFileResourceBuffer(file.id)) << "static bytes";

    // The string starts with content, so a function that appended instead of replacing would fail
    // the comparison.
    std::string copy = "stale content that must go";
    GetFileResource(copy, file.id);
    EXPECT_TRUE(expected == copy);
  }
}

TEST(EmbeddedResources, UnknownFileIdsAreOutOfRange)
{
  for (int id : {7, 8, -1, 1000})
  {
    SCOPED_TRACE(id);
    const FileResourceId bad = static_cast<FileResourceId>(id);
    std::string s;
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { GetFileResourceSize(bad); }));
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { GetFileResourceBuffer(bad); }));
    EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { GetFileResource(s, bad); }));
  }
}

TEST(EmbeddedResources, ThereIsNoDirectory)
{
  // The path used below is the name of a file embedded on its own, which still does not make it
  // reachable through the directory functions.
  const DirectoryResourceId any = static_cast<DirectoryResourceId>(0);
  std::string s;
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { GetDirectoryResourceBuffer(any, "/index.html"); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { GetDirectoryResourceSize(any, "/index.html"); }));
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { GetDirectoryResource(s, any, "/index.html"); }));

  std::list<std::string> list = {"stale"};
  EXPECT_EQ(Velkora::ErrorCode_ParameterOutOfRange,
            GetRaisedCode([&] { ListResources(list, any); }));
  EXPECT_TRUE(list.empty()) << "the list is emptied before the failure";
}
