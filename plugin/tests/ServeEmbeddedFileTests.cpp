// Tests of the callback serving one embedded file, in-process behind the wrapper's Protect.
#include "PluginLibrary.h"
#include "ProcessHost.h"
#include "ServeEmbeddedFile.h"

#include "RestCallbackProtection.h"

#include <gtest/gtest.h>

using VelkoraPlugins::Internals::Protect;
using VelkoraPlugins::Testing::FakeHost;
using VelkoraPlugins::Testing::RestReply;

TEST(ServeEmbeddedFile, GetAnswersTheFileWithTheTypeOfTheUrl)
{
  FakeHost& host = VelkoraPlugins::Testing::GetProcessHostWithLogging();

  // The template argument alone picks the file; the URL only supplies the extension from which the
  // MIME type is taken.
  RestReply reply =
      host.CallRestCallback(Protect<ServeEmbeddedFile<EmbeddedResources::HALVORIN_MODULE>>,
                            VelkoraPluginHttpMethod_Get, "/krale-halvorin/HalvorinWasm.wasm");
  EXPECT_EQ(0, reply.result);
  ASSERT_EQ(1u, reply.answers.size());
  EXPECT_EQ("application/wasm", reply.answers[0].mimeType);
  // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary module.
  EXPECT_TRUE(VelkoraPlugins::Testing::ReadSourceFile(KRALE_WASM_DIR "/HalvorinWasm.wasm") ==
              reply.answers[0].body);

  // The folder differs from the one above and the script still comes back, so the folder plays no
  // part.
  reply = host.CallRestCallback(Protect<ServeEmbeddedFile<EmbeddedResources::EXPLORER_EXTENSION>>,
                                VelkoraPluginHttpMethod_Get, "/any/explorer.js");
  ASSERT_EQ(1u, reply.answers.size());
  EXPECT_EQ("application/javascript", reply.answers[0].mimeType);
  EXPECT_EQ(VelkoraPlugins::Testing::ReadSourceFile(KRALE_PLUGIN_WEB_DIR "/explorer.js"),
            reply.answers[0].body);
}

TEST(ServeEmbeddedFile, OtherMethodsNeverTouchTheFile)
{
  FakeHost& host = VelkoraPlugins::Testing::GetProcessHostWithLogging();
  // 0 and 99 lie outside the range 1 to 4 used by the test without a context; they must be refused
  // like 2, 3 and 4.
  for (int method : {2, 3, 4, 0, 99})
  {
    SCOPED_TRACE(method);
    // The host is shared by the whole process, so entries left by earlier calls would spoil the
    // empty-log check below.
    host.ClearCalls();
    RestReply reply =
        host.CallRestCallback(Protect<ServeEmbeddedFile<EmbeddedResources::VIEWER_PAGE>>,
                              static_cast<VelkoraPluginHttpMethod>(method), "/unknown.ext");
    // A refusal counts as a completed call: code 0, plus one answer naming GET as the allowed
    // method.
    EXPECT_EQ(0, reply.result);
    ASSERT_EQ(1u, reply.answers.size());
    EXPECT_EQ("GET", reply.answers[0].allowedMethods);
    EXPECT_TRUE(host.GetLogs().empty()) << "no MIME detection either";
  }
}

TEST(ServeEmbeddedFile, BrokenRequestsAndUnknownFilesBecomeCodes)
{
  // Called for its effect only: without a context the callback returns 6 instead of the codes
  // below.
  VelkoraPlugins::Testing::GetProcessHostWithLogging();
  VelkoraPluginHttpRequest request = {};
  request.method = VelkoraPluginHttpMethod_Get;

  EXPECT_EQ(35, (Protect<ServeEmbeddedFile<EmbeddedResources::VIEWER_PAGE>>(nullptr, "/a.html",
                                                                            nullptr)));
  EXPECT_EQ(
      35, (Protect<ServeEmbeddedFile<EmbeddedResources::VIEWER_PAGE>>(nullptr, nullptr, &request)));
  // The cast makes an identifier that matches no embedded file, which surfaces as code 3.
  EXPECT_EQ(3, (Protect<ServeEmbeddedFile<static_cast<EmbeddedResources::FileResourceId>(7)>>(
                   nullptr, "/a.html", &request)));
}
