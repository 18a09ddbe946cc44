// Tests of the MIME type detection from a requested path.
#include "AutodetectMimeType.h"
#include "ProcessHost.h"

#include <gtest/gtest.h>

using namespace Velkora;
using VelkoraPlugins::Testing::LogEntry;

// Checks the MIME type derived from a requested path, together with the log entry that an
// unrecognised path produces. Each test walks a table of paths: the first expects the listed type
// and a silent log, the second expects the binary type and exactly one entry quoting the
// extension. Both read the log through the same helper's host, so the second test clears the
// recorded calls before each path and no entry carries over to the next.
TEST(AutodetectMimeType, KnownExtensionsInAnyLetterCase)
{
  struct Case
  {
    const char* path;
    const char* mime;
  };

  const Case cases[] = {
      {"a.txt", "text/plain"},
      {"a.html", "text/html"},
      {"a.xml", "application/xml"},
      {"a.css", "text/css"},
      {"a.js", "application/javascript"},
      {"a.json", "application/json"},
      {"a.nmf", "application/json"},
      {"a.pdf", "application/pdf"},
      {"a.wasm", "application/wasm"},
      {"a.nexe", "application/x-nacl"},
      {"a.pexe", "application/x-pnacl"},
      {"a.dcm", "application/dicom"},
      {"a.jpg", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},
      {"a.png", "image/png"},
      {"a.pam", "image/x-portable-arbitrarymap"},
      {"a.svg", "image/svg+xml"},
      {"a.woff", "application/x-font-woff"},
      {"a.woff2", "font/woff2"},
      {"a.ico", "image/x-icon"},
      {"a.gz", "application/gzip"},
      {"a.zip", "application/zip"},
      {"a.mtl", "model/mtl"},
      {"a.obj", "model/obj"},
      {"a.stl", "model/stl"},
      {"/krale-halvorin/index.HTML", "text/html"},
      {"/krale-halvorin/HalvorinWasm.Wasm", "application/wasm"},
      {"/x/archive.tar.gz", "application/gzip"}, // from the last dot
      {"/krale-halvorin/HalvorinWasm.js", "application/javascript"},
  };

  // The log is checked once, after the loop, so an entry from a single path fails the test without
  // telling which path wrote it.
  VelkoraPlugins::Testing::FakeHost& host = VelkoraPlugins::Testing::GetProcessHostWithLogging();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(c.mime, EnumerationToString(SystemToolbox::AutodetectMimeType(c.path)));
  }
  EXPECT_TRUE(host.GetLogs().empty()) << "a known extension logs nothing";
}

TEST(AutodetectMimeType, UnknownOrMissingExtensionsAreBinaryWithOneInfoEntry)
{
  struct Case
  {
    const char* path;
    const char* extension; // as logged
  };

  // The extension is logged in lower case and with its dot: "/a/b.XYZ" gives ".xyz", and
  // "/a/file." gives "." where a name without a dot gives an empty text. In "/a/.hidden" the whole
  // name counts as the extension.
  const Case cases[] = {
      {"/krale-halvorin/index", ""}, {"", ""},
      {"/folder.d/file", ""}, // the dot is in a directory, not in the file name
      {"/a/b.XYZ", ".xyz"},          {"/a/file.", "."},
      {"/a/.hidden", ".hidden"},     {"a.htm", ".htm"},
  };

  VelkoraPlugins::Testing::FakeHost& host = VelkoraPlugins::Testing::GetProcessHostWithLogging();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.path);
    host.ClearCalls();
    EXPECT_EQ(MimeType_Binary, SystemToolbox::AutodetectMimeType(c.path));
    // Comparing whole lists also catches a second entry or another level; 1 is the number of the
    // LogInfo service.
    const std::vector<LogEntry> expected = {
        {1, std::string("Unknown MIME type for extension \"") + c.extension + "\""}};
    EXPECT_EQ(expected, host.GetLogs());
  }
}
