// Tests of the built plug-in, loaded with dlopen and driven through its four entry points by a
// fake host, as the server would drive it.
#include "FakeHost.h"
#include "PluginLibrary.h"

#include "Core/Enumerations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace VelkoraPlugins::Testing;

namespace
{
  // Drives the built plug-in from start-up to serving, with a fake host in the server's place.
  // Initialization registers an explorer script, four REST routes and a change callback with the
  // host; the tests then send requests or changes through those callbacks and compare the services
  // the plug-in invoked in return. The route table is shared: its patterns are checked at
  // start-up, its paths are requested later, and its sources give the expected bytes. Each test
  // gets a new host and its own copy of the library, because initialization succeeds only once per
  // load.
  struct Route
  {
    const char* path;
    const char* pattern; // as registered: the server reads it as a regular expression
    const char* source;  // the file it must serve, byte for byte
    const char* mime;
  };

  // Held as strings so that tests can append a file name with +; the route table joins the
  // literals instead, since it stores plain pointers.
  const std::string WEB_DIR = KRALE_PLUGIN_WEB_DIR;
  const std::string WASM_DIR = KRALE_WASM_DIR;

  // In the order of registration.
  const Route ROUTES[] = {
      {"/krale-halvorin/HalvorinWasm.js", "/krale-halvorin/HalvorinWasm\\.js",
       KRALE_WASM_DIR "/HalvorinWasm.js", "application/javascript"},
      {"/krale-halvorin/HalvorinWasm.wasm", "/krale-halvorin/HalvorinWasm\\.wasm",
       KRALE_WASM_DIR "/HalvorinWasm.wasm", "application/wasm"},
      {"/krale-halvorin/HalvorinWasmApp.js", "/krale-halvorin/HalvorinWasmApp\\.js",
       KRALE_PLUGIN_WEB_DIR "/HalvorinWasmApp.js", "application/javascript"},
      {"/krale-halvorin/index.html", "/krale-halvorin/index\\.html",
       KRALE_PLUGIN_WEB_DIR "/index.html", "text/html"},
      {"/krale-halvorin/libs/jquery-3.4.1.min.js",
       "/krale-halvorin/libs/jquery-3\\.4\\.1\\.min\\.js", KRALE_JQUERY_FILE,
       "application/javascript"},
      {"/krale-halvorin/libs/axios-0.19.0.min.js",
       "/krale-halvorin/libs/axios-0\\.19\\.0\\.min\\.js", KRALE_AXIOS_FILE,
       "application/javascript"},
  };

  const char* const MISSING_VIEWER =
      "Internal error: The Krale MPR RT viewer requires the Velkora Web Viewer plugin to be "
      "installed";

  std::string VersionMessage(const std::string& version)
  {
    return "Your version of Velkora (" + version + ") must be above 1.0.0 to run this plugin";
  }

  // The text comes from the framework's own table, which works because plug-in error codes share
  // the numbering of ErrorCode.
  std::string ExceptionLine(int32_t code)
  {
    return std::string("Exception: ") +
           Velkora::EnumerationToString(static_cast<Velkora::ErrorCode>(code));
  }

  class PluginTest : public ::testing::Test
  {
  protected:
    // The plug-in is given a pointer to this host's context, so the host must outlive the last
    // call made into the library.
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<PluginLibrary> plugin_;

    void SetUp() override
    {
      host_.reset(new FakeHost);
      plugin_.reset(new PluginLibrary(KRALE_PLUGIN_LIBRARY));
    }

    // Unloads the library before its host goes.
    void TearDown() override { plugin_.reset(); }

    // For tests that are not about start-up. The version must be set first because initialization
    // checks it. Clearing the calls drops the six registrations from the record, while the
    // registered routes can still be found, so later assertions see only the traffic of the test
    // itself. A failed ASSERT here leaves this helper, not the calling test.
    void Start(const std::string& version = "mainline")
    {
      host_->SetServerVersion(version);
      ASSERT_EQ(0, plugin_->initialize(host_->GetContext()));
      host_->ClearCalls();
    }

    // Gives null unless exactly one callback was registered, so the callers' null check also
    // catches a duplicate registration.
    VelkoraPluginOnChangeCallback GetChangeCallback() const
    {
      std::vector<VelkoraPluginOnChangeCallback> callbacks = host_->GetChangeCallbacks();
      return callbacks.size() == 1 ? callbacks[0] : nullptr;
    }
  };

  const std::vector<int32_t> REGISTRATIONS = {7, 1004, 1004, 1004, 1004, 1004, 1004, 1003};
} // namespace

TEST_F(PluginTest, NameAndVersionAreStaticTexts)
{
  // Both texts are read before initialization, so they cannot depend on a context. EXPECT_STREQ
  // compares characters, whereas EXPECT_EQ on these pointers compares addresses.
  const char* name = plugin_->getName();
  EXPECT_STREQ("krale-halvorin", name);
  EXPECT_EQ(name, plugin_->getName()) << "the same pointer on every call";
  const char* version = plugin_->getVersion();
  EXPECT_STREQ("mainline", version);
  EXPECT_EQ(version, plugin_->getVersion());

  Start();
  plugin_->finalize();
  EXPECT_TRUE(host_->GetCalls().empty()) << "finalization releases nothing";
  EXPECT_EQ(name, plugin_->getName());
}

TEST_F(PluginTest, ServerVersionTable)
{
  struct Case
  {
    const char* version;
    bool accepted;
  };

  // The lower bound is inclusive: 1.0.0 passes and 0.9.9 does not. Three numeric parts are needed,
  // so 1.12 and 2.0 are refused although they are high enough. 9999.9999.9999 passes while
  // 12345.0.0 does not, and text after the third number is tolerated, as in 1.12.1-beta. The word
  // mainline must match exactly, letter case included.
  const Case cases[] = {
      {"mainline", true}, {"1.0.0", true},      {"0.9.9", false},     {"1.12.1-beta", true},
      {"1.12", false},    {"12345.0.0", false}, {"mainline2", false}, {"Mainline", false},
      {"0.9.5", false},   {"1.0.1", true},      {"2.0", false},       {"9999.9999.9999", true},
      {"", false},        {"1.x.0", false},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.version);
    // A fresh library per version: the global context can be set once per load.
    plugin_.reset();
    host_.reset(new FakeHost(c.version));
    // The new object copies the library file to another folder. With the same file, dlopen would
    // return the instance already loaded, its context still set.
    plugin_.reset(new PluginLibrary(KRALE_PLUGIN_LIBRARY));

    const int32_t result = plugin_->initialize(host_->GetContext());
    if (c.accepted)
    {
      EXPECT_EQ(0, result);
      EXPECT_EQ(REGISTRATIONS, host_->GetServiceNumbers());
      EXPECT_TRUE(host_->GetLogs().empty());
    }
    else
    {
      EXPECT_EQ(-1, result);
      const std::vector<LogEntry> expected = {{3, VersionMessage(c.version)}};
      EXPECT_EQ(expected, host_->GetLogs());
      // The single call is the log entry itself.
      EXPECT_EQ(1u, host_->GetCalls().size()) << "nothing is registered";
    }
  }
}

TEST_F(PluginTest, StartUpGivesTheExplorerScriptThenSixRoutesThenTheChangeCallback)
{
  ASSERT_EQ(0, plugin_->initialize(host_->GetContext()));

  std::vector<ServiceCall> calls = host_->GetCalls();
  ASSERT_EQ(REGISTRATIONS, host_->GetServiceNumbers());

  EXPECT_EQ("krale-halvorin", calls[0].plugin);
  EXPECT_EQ(VelkoraPluginProperty_ExplorerScript, calls[0].property);
  EXPECT_EQ(ReadSourceFile(WEB_DIR + "/explorer.js"), calls[0].text);

  const size_t routes = sizeof(ROUTES) / sizeof(ROUTES[0]);
  for (size_t i = 0; i < routes; i++)
  {
    EXPECT_EQ(ROUTES[i].pattern, calls[1 + i].text);
    EXPECT_NE(nullptr, calls[1 + i].restCallback);
  }
  EXPECT_NE(nullptr, calls[1 + routes].changeCallback);
}

TEST_F(PluginTest, EachRouteServesItsFileByteForByteWithItsType)
{
  Start();
  // The counter is static, so the test compares it with its value before the requests instead of
  // with zero.
  const size_t liveBefore = FakeHost::CountLiveAllocations();

  for (const Route& route : ROUTES)
  {
    SCOPED_TRACE(route.path);
    RestReply reply = host_->HandleRequest(VelkoraPluginHttpMethod_Get, route.path);
    EXPECT_EQ(0, reply.result);
    ASSERT_EQ(1u, reply.answers.size());
    const ServiceCall& answer = reply.answers[0];
    EXPECT_EQ(VelkoraPluginService_AnswerBuffer, answer.service);
    EXPECT_EQ(route.mime, answer.mimeType);
    const std::string expected = ReadSourceFile(route.source);
    EXPECT_EQ(expected.size(), answer.bodySize);
    // EXPECT_TRUE keeps a mismatch from printing the whole file, which may be a binary module.
    EXPECT_TRUE(expected == answer.body) << "the served bytes differ from " << route.source;
  }

  EXPECT_EQ(liveBefore, FakeHost::CountLiveAllocations());
  EXPECT_TRUE(host_->GetLogs().empty());
}

TEST_F(PluginTest, OnlyTheFilesOwnNamesMatchTheRoutes)
{
  Start();
  for (const char* uri :
       {"/krale-halvorin/indexXhtml", "/krale-halvorin/HalvorinWasm_wasm",
        "/krale-halvorin/HalvorinWasmAppXjs", "/krale-halvorin/index.html/x",
        "/krale-halvorin/libs/jquery-3X4X1XminXjs", "/krale-halvorin/libs/axios.min.js"})
  {
    EXPECT_EQ(nullptr, host_->FindRestCallback(uri)) << uri;
  }
}

TEST_F(PluginTest, OtherMethodsAnswer405NamingGet)
{
  Start();

  for (const Route& route : ROUTES)
  {
    for (VelkoraPluginHttpMethod method :
         {VelkoraPluginHttpMethod_Post, VelkoraPluginHttpMethod_Put,
          VelkoraPluginHttpMethod_Delete})
    {
      SCOPED_TRACE(std::string(route.path) + " " + std::to_string(method));
      RestReply reply = host_->HandleRequest(method, route.path, "a body");
      // A refused method is still a handled request: the callback returns success and the refusal
      // travels in the answer.
      EXPECT_EQ(0, reply.result);
      ASSERT_EQ(1u, reply.answers.size());
      EXPECT_EQ(VelkoraPluginService_SendMethodNotAllowed, reply.answers[0].service);
      EXPECT_EQ("GET", reply.answers[0].allowedMethods);
    }
  }

  EXPECT_TRUE(host_->GetCalls(VelkoraPluginService_AnswerBuffer).empty());
}

TEST_F(PluginTest, TheTypeFollowsTheRequestedUrl)
{
  Start();
  VelkoraPluginRestCallback page = host_->FindRestCallback("/krale-halvorin/index.html");
  ASSERT_NE(nullptr, page);

  // The callback is called directly because this spelling differs from the registered path. The
  // file served is tied to the callback, and only the MIME type is worked out from the URL.
  RestReply reply =
      host_->CallRestCallback(page, VelkoraPluginHttpMethod_Get, "/krale-halvorin/INDEX.HTML");
  ASSERT_EQ(1u, reply.answers.size());
  EXPECT_EQ("text/html", reply.answers[0].mimeType);
  EXPECT_TRUE(host_->GetLogs().empty());

  // The only dot is in the folder name, so no extension is found: the type falls back to binary,
  // yet the page's bytes are still served.
  reply = host_->CallRestCallback(page, VelkoraPluginHttpMethod_Get, "/krale-halvorin.d/index");
  ASSERT_EQ(1u, reply.answers.size());
  EXPECT_EQ("application/octet-stream", reply.answers[0].mimeType);
  EXPECT_EQ(ReadSourceFile(WEB_DIR + "/index.html"), reply.answers[0].body);
  const std::vector<LogEntry> expected = {{1, "Unknown MIME type for extension \"\""}};
  EXPECT_EQ(expected, host_->GetLogs());
}

TEST_F(PluginTest, AFailingAnswerIsReportedToTheServer)
{
  Start();
  // Two different codes, 9 here and 4 below, show that the callback returns the service's own code
  // and not one general failure.
  host_->SetResult(VelkoraPluginService_AnswerBuffer, 9);
  EXPECT_EQ(9,
            host_->HandleRequest(VelkoraPluginHttpMethod_Get, "/krale-halvorin/index.html").result);
  host_->SetResult(VelkoraPluginService_SendMethodNotAllowed, 4);
  EXPECT_EQ(4,
            host_->HandleRequest(VelkoraPluginHttpMethod_Put, "/krale-halvorin/index.html").result);
}

TEST_F(PluginTest, RoutesServeConcurrently)
{
  Start();
  // Bodies are not recorded here, so the threads compare sizes and types instead of bytes.
  host_->SetRecordBodies(false);
  const std::string page = ReadSourceFile(WEB_DIR + "/index.html");
  const std::string module = ReadSourceFile(WASM_DIR + "/HalvorinWasm.wasm");

  std::atomic<int> failures(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
  {
    // The thread number is captured by value because the loop changes it while threads run.
    // Everything else is captured by reference and stays alive until the joins below.
    threads.emplace_back(
        [&, t]
        {
          // Even threads request the page (route 3) and odd ones the module (route 1), four
          // threads each, 160 requests in all. The size on the next line must follow the same
          // choice.
          const Route& route = ROUTES[(t % 2 == 0) ? 3 : 1];
          const size_t size = (t % 2 == 0) ? page.size() : module.size();
          for (int i = 0; i < 20; i++)
          {
            RestReply reply = host_->HandleRequest(VelkoraPluginHttpMethod_Get, route.path);
            if (reply.result != 0 || reply.answers.size() != 1 ||
                reply.answers[0].bodySize != size || reply.answers[0].mimeType != route.mime)
            {
              failures++;
            }
          }
        });
  }
  // Joining comes before the counter is read, and before the vector is destroyed: destroying a
  // thread that is still joinable ends the process.
  for (std::thread& thread : threads)
  {
    thread.join();
  }

  EXPECT_EQ(0, failures.load());
}

TEST_F(PluginTest, ChangesOtherThanStartedAreIgnored)
{
  ASSERT_EQ(0, plugin_->initialize(host_->GetContext()));
  VelkoraPluginOnChangeCallback onChange = GetChangeCallback();
  ASSERT_NE(nullptr, onChange);
  host_->ClearCalls();

  // Code 7 makes a viewer check fail with -1, so a check run by mistake would show in the result
  // as well as in the recorded calls.
  host_->SetAnswer(VelkoraPluginService_RestApiGet, "/plugins/web-viewer", 7);
  // Leaves out 10, the number of the started change, and includes 11, the stopped one, and numbers
  // the interface does not list.
  for (int type : {0, 1, 2, 5, 9, 11, 12, 17, 100})
  {
    SCOPED_TRACE(type);
    EXPECT_EQ(0, onChange(static_cast<VelkoraPluginChangeType>(type),
                          VelkoraPluginResourceType_Series, "some-id"));
  }
  EXPECT_TRUE(host_->GetCalls().empty()) << "no request to the server";
}

TEST_F(PluginTest, ServerStartedChecksTheWebViewerPlugin)
{
  ASSERT_EQ(0, plugin_->initialize(host_->GetContext()));
  VelkoraPluginOnChangeCallback onChange = GetChangeCallback();
  ASSERT_NE(nullptr, onChange);

  struct Case
  {
    const char* name;
    VelkoraPluginErrorCode code; // of GET /plugins/web-viewer (service 3001)
    const char* body;
    VelkoraPluginErrorCode expected;
    std::vector<LogEntry> logs;
  };

  // Codes 7 and 17 both count as a missing viewer: the result becomes -1 and an explanation is
  // logged before the exception line. Other failures, such as 9, come back unchanged with the
  // exception line only. On success the body matters too: an empty one is accepted, but text that
  // is not JSON gives 15.
  const Case cases[] = {
      {"installed", 0, "{\"ID\":\"web-viewer\",\"Version\":\"2.8\"}", 0, {}},
      {"installed, empty answer", 0, "", 0, {}},
      {"missing (7)", 7, "", -1, {{3, MISSING_VIEWER}, {3, "Exception: Internal error"}}},
      {"missing (17)", 17, "", -1, {{3, MISSING_VIEWER}, {3, "Exception: Internal error"}}},
      {"other failure", 9, "", 9, {{3, ExceptionLine(9)}}},
      {"failure of the engine", 1, "", 1, {{3, ExceptionLine(1)}}},
      {"not JSON",
       0,
       "<html>",
       15,
       {{3, "Cannot convert some memory buffer to JSON"}, {3, "Exception: Bad file format"}}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    host_->ClearCalls();
    host_->SetAnswer(VelkoraPluginService_RestApiGet, "/plugins/web-viewer", c.code, c.body);
    // The plug-ins flag stays off: an answer on 3010 must not matter.
    host_->SetAnswer(VelkoraPluginService_RestApiGetAfterPlugins, "/plugins/web-viewer", 0, "{}");
    // Taken for each case, so a leak or a bad release is pinned to the answer that caused it,
    // failed answers included.
    const size_t liveBefore = FakeHost::CountLiveAllocations();
    const size_t badBefore = FakeHost::CountBadFrees();

    EXPECT_EQ(c.expected, onChange(VelkoraPluginChangeType_VelkoraStarted,
                                   VelkoraPluginResourceType_None, nullptr));

    EXPECT_EQ(c.logs, host_->GetLogs());
    std::vector<ServiceCall> gets = host_->GetCalls(VelkoraPluginService_RestApiGet);
    ASSERT_EQ(1u, gets.size());
    EXPECT_EQ("/plugins/web-viewer", gets[0].text);
    EXPECT_TRUE(host_->GetCalls(VelkoraPluginService_RestApiGetAfterPlugins).empty());
    EXPECT_EQ(liveBefore, FakeHost::CountLiveAllocations()) << "the answer was not given back";
    EXPECT_EQ(badBefore, FakeHost::CountBadFrees());
  }

  // A missing web viewer costs only log lines: the routes keep serving.
  EXPECT_EQ(0,
            host_->HandleRequest(VelkoraPluginHttpMethod_Get, "/krale-halvorin/index.html").result);
}

TEST_F(PluginTest, ARefusedRegistrationFailsTheStartUp)
{
  struct Case
  {
    int32_t refused;
    std::vector<int32_t> registrationsMade; // before the refusal, not undone
  };

  const Case cases[] = {
      {7, {7}},
      {1004, {7, 1004}},
      {1003, {7, 1004, 1004, 1004, 1004, 1004, 1004, 1003}},
  };

  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.refused);
    plugin_.reset();
    host_.reset(new FakeHost);
    host_->SetResult(c.refused, 1);
    plugin_.reset(new PluginLibrary(KRALE_PLUGIN_LIBRARY));

    EXPECT_EQ(-1, plugin_->initialize(host_->GetContext()));
    std::vector<int32_t> expected = c.registrationsMade;
    expected.push_back(3);
    EXPECT_EQ(expected, host_->GetServiceNumbers());
    const std::vector<LogEntry> logs = {
        {3, "Exception while initializing the Krale Web viewer plugin"}};
    EXPECT_EQ(logs, host_->GetLogs());
  }
}

TEST_F(PluginTest, ANullContextOrASecondInitializationFailsWithoutThrowing)
{
  // A null context leaves the library usable, as the successful initialization on the next line
  // shows.
  EXPECT_EQ(-1, plugin_->initialize(nullptr));
  ASSERT_EQ(0, plugin_->initialize(host_->GetContext()));

  FakeHost other;
  EXPECT_EQ(-1, plugin_->initialize(other.GetContext()));
  // The second host receives nothing at all, not even a log entry about the refusal.
  EXPECT_TRUE(other.GetCalls().empty());
}
