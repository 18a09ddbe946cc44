// Tests of the HTTP front end under attack and load, over raw sockets on loopback: malformed and
// oversized requests, cross-site requests, bodies cut short, slow and idle clients.
#include "DevServer.h"

#include "TestDicomFactory.h"
#include "dicom/DicomIndex.h"
#include "http/HttpConnection.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <arpa/inet.h>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

using namespace KraleDevServer;

namespace
{
  // Runs one server for the whole suite and checks how it answers bytes that a well-behaved client
  // would not send. Broken, partial or slow requests are written over raw sockets and judged by
  // the status that comes back, while well-formed requests go through httplib, which also gives
  // access to headers and bodies. The suite's tests share the server, its folder and its index, so
  // they use distinct SOP instance UIDs and compare instance counts with one taken beforehand. The
  // fault test at the end starts a server of its own, because its options change how that server
  // answers image requests.
  const uint64_t BODY_LIMIT = 4 << 20;

  // Compresses in a single deflate call: the target is sized for the worst case first and then cut
  // to what was written. Works for text with embedded zero bytes, since the length comes from
  // size().
  std::string GzipOf(const std::string& text)
  {
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format, which is what "Content-Encoding: gzip" announces.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings of the stream, so it is asked for after deflateInit2. With
    // that much room Z_FINISH completes in one call.
    std::string target(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&target[0]);
    stream.avail_out = static_cast<uInt>(target.size());
    deflate(&stream, Z_FINISH);
    target.resize(stream.total_out);
    deflateEnd(&stream);
    return target;
  }

  // One raw connection to the server, with a time limit on every read.
  class RawClient
  {
  public:
    // A failed connection does not throw: it is kept for IsConnected(), so that the test decides
    // what it means.
    explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
      // Five seconds and no microseconds. Set after connect(), it limits the reads and not the
      // connection attempt.
      timeval timeout = {5, 0};
      setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }
    // Closing on scope exit is part of what the tests do: ending a block is how a client hangs up
    // in the middle of a body.
    ~RawClient() { close(fd_); }

    bool IsConnected() const { return connected_; }
    int GetFd() const { return fd_; }

    // True if the kernel took all the bytes in one call; a partial send counts as a failure. It
    // says nothing about whether the server has read them.
    bool Send(const std::string& bytes)
    {
      // With MSG_NOSIGNAL a connection already closed by the server gives an error here; a SIGPIPE
      // would end the whole test process.
      return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(bytes.size());
    }

    // Whatever arrives until the server closes, or until a read waits 5 s.
    std::string ReadAll()
    {
      std::string received;
      char buffer[65536];
      ssize_t count;
      // recv() gives 0 when the server closes and -1 on a timeout or an error. Both end the loop,
      // and what had arrived until then is kept.
      while ((count = ::recv(fd_, buffer, sizeof(buffer), 0)) > 0)
        received.append(buffer, static_cast<size_t>(count));
      return received;
    }

    // The status of the first answer ("HTTP/1.1 413 ..." gives 413), 0 for none.
    int ReadStatus()
    {
      const std::string answer = ReadAll();
      // "HTTP/1.1 " has nine characters, so the number starts at offset 9, and atoi stops at the
      // space after it.
      return answer.compare(0, 5, "HTTP/") == 0 ? std::atoi(answer.c_str() + 9) : 0;
    }

  private:
    int fd_;
    bool connected_ = false;
  };

  // The status answered to `request`, sent whole on a connection of its own.
  int Exchange(int port, const std::string& request)
  {
    RawClient client(port);
    EXPECT_TRUE(client.IsConnected() && client.Send(request));
    return client.ReadStatus();
  }
} // namespace

class HttpFrontendTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // folders.
    folder_ = new std::string(
        (std::filesystem::temp_directory_path() / ("krale-http-" + std::to_string(getpid())))
            .string());
    // A folder left by an earlier process with the same id would add files to the ones the tests
    // count.
    std::filesystem::remove_all(*folder_);
    std::filesystem::create_directories(*folder_);
    ServerOptions options;
    // Port 0 lets the system pick a free port; the tests ask GetPort() for it after Start().
    options.port = 0;
    options.dicomFolder = *folder_;
    // Kept small on purpose for the test of slow clients, which holds 48 connections open against
    // these four threads.
    options.threads = 4;
    options.maxBodySize = BODY_LIMIT;
    server_ = new DevServer(options, "");
    server_->Start();
  }

  // The server goes first, because it works on the folder that is removed next. The path string is
  // freed last, as remove_all still reads it.
  static void TearDownTestSuite()
  {
    delete server_;
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }

  static int Port() { return server_->GetPort(); }

  static std::string Host() { return "127.0.0.1:" + std::to_string(Port()); }

  // The status answered to `request`, sent whole on a connection of its own.
  static int Exchange(const std::string& request) { return ::Exchange(Port(), request); }

  // Bytes of an image 256 columns wide. `pixels` must be a multiple of 256, or there would be more
  // values than rows times columns: 256 * 64 gives 64 rows. Each test passes its own `sop`, as a
  // UID already stored would be answered as a duplicate.
  static std::string Upload(size_t pixels, const std::string& sop)
  {
    TestDicomFactory::ImageSpec spec;
    spec.sopInstanceUid = sop;
    spec.rows = static_cast<unsigned int>(pixels / 256);
    spec.columns = 256;
    spec.values.assign(pixels, 3);
    return TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));
  }

  // Asks the index in this process directly, so the count does not depend on the HTTP routes under
  // test.
  static size_t CountInstances() { return server_->GetIndex().GetCount(ResourceLevel_Instance); }

  static std::string* folder_;
  static DevServer* server_;
};

std::string* HttpFrontendTest::folder_ = nullptr;
DevServer* HttpFrontendTest::server_ = nullptr;

TEST_F(HttpFrontendTest, RefusesMalformedAndOversizedHeadersAtOnce)
{
  const std::string host = "Host: " + Host() + "\r\nConnection: close\r\n";
  const std::string lookup = "POST /tools/lookup HTTP/1.1\r\n" + host;
  struct Case
  {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"length not a number", lookup + "Content-Length: abc\r\n\r\n", 400},
      {"negative length", lookup + "Content-Length: -1\r\n\r\n", 400},
      {"length of 2^64", lookup + "Content-Length: 18446744073709551616\r\n\r\n", 400},
      {"two lengths", lookup + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"length and chunked", lookup + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      // An encoding other than chunked cannot be framed; with a length it smuggles requests.
      {"length and xchunked",
       lookup + "Content-Length: 3\r\nTransfer-Encoding: xchunked\r\n\r\nabc", 400},
      {"xchunked alone", lookup + "Transfer-Encoding: xchunked\r\n\r\nabc", 400},
      {"chunked twice", lookup + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n", 400},
      // Answered before any of the body is sent, not after the body would have arrived.
      {"2 GB body", lookup + "Content-Length: 2147483648\r\n\r\n", 413},
      {"no length: no body", lookup + "\r\n", 400},
      {"101 headers",
       "GET /system HTTP/1.1\r\n" + host +
           []
           {
             std::string many;
             for (int i = 0; i < 100; i++)
               many += "X-" + std::to_string(i) + ": 1\r\n";
             return many;
           }() +
           "\r\n",
       431},
      {"long header",
       "GET /system HTTP/1.1\r\n" + host + "X: " + std::string(9000, 'a') + "\r\n\r\n", 431},
      {"long target", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
      {"nine ranges",
       "GET /app/explorer.html HTTP/1.1\r\n" + host +
           "Range: bytes=0-1,2-3,4-5,6-7,8-9,10-11,12-13,14-15,16-17\r\n\r\n",
       416},
      {"unknown encoding", lookup + "Content-Encoding: br\r\nContent-Length: 1\r\n\r\nx", 415},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.status, Exchange(test.request)) << test.name;
}

TEST_F(HttpFrontendTest, RefusesOtherSitesAndHostNames)
{
  const std::string body = "1.2.3";
  const std::string length = "Connection: close\r\nContent-Length: 5\r\n\r\n" + body;
  struct Case
  {
    const char* name;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      // A page of another site posting a "simple" request, which needs no preflight.
      {"other origin",
       "Host: " + Host() + "\r\nOrigin: http://evil.example\r\n" + "Content-Type: text/plain\r\n",
       403},
      {"other port", "Host: " + Host() + "\r\nOrigin: http://127.0.0.1:1\r\n", 403},
      {"null origin", "Host: " + Host() + "\r\nOrigin: null\r\n", 403},
      // A name of the attacker's that resolves to 127.0.0.1 (DNS rebinding).
      {"other host", "Host: evil.example:" + std::to_string(Port()) + "\r\n", 403},
      // Names that begin like a loopback address.
      {"name after 127.0.0.1",
       "Host: 127.0.0.1.attacker.example:" + std::to_string(Port()) + "\r\n", 403},
      {"name 127.evil", "Host: 127.evil\r\n", 403},
      {"other loopback address", "Host: 127.0.0.5:" + std::to_string(Port()) + "\r\n", 200},
      {"IPv6 loopback", "Host: [::1]:" + std::to_string(Port()) + "\r\n", 200},
      {"IPv4 loopback in IPv6", "Host: [::ffff:127.0.0.1]:" + std::to_string(Port()) + "\r\n", 200},
      {"no host", "", 400},
      {"own page", "Host: " + Host() + "\r\nOrigin: http://" + Host() + "\r\n", 200},
      {"localhost", "Host: localhost:" + std::to_string(Port()) + "\r\n", 200},
      {"no origin (curl)", "Host: " + Host() + "\r\n", 200},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.status, Exchange("POST /tools/lookup HTTP/1.1\r\n" + test.headers + length))
        << test.name;
  EXPECT_EQ(403, Exchange("DELETE /instances/x HTTP/1.1\r\nHost: " + Host() +
                          "\r\nConnection: close\r\nOrigin: http://evil.example\r\n\r\n"));
}

// Tries two ways of breaking off an upload and then sends the same file whole. In the chunked
// request the first size, 400, is hexadecimal for the 1024 bytes that follow it, so that chunk is
// valid and the error comes at "zz", after part of the file has been received.
TEST_F(HttpFrontendTest, BodiesCutShortAreNeverStored)
{
  const std::string bytes = Upload(256 * 64, "1.2.826.0.1.3680043.8.498.5.1");
  const std::string header = "POST /instances HTTP/1.1\r\nHost: " + Host() + "\r\n";
  // Taken here and not assumed to be 0, because other tests of the suite store instances on the
  // same server.
  const size_t before = CountInstances();
  {
    RawClient client(Port());
    // Announces the full length but sends half of it, so the server is still waiting for the rest
    // when the block ends and the connection closes.
    ASSERT_TRUE(client.Send(header + "Content-Length: " + std::to_string(bytes.size()) +
                            "\r\n\r\n" + bytes.substr(0, bytes.size() / 2)));
  } // closes early
  // A chunk line that is not a hexadecimal size.
  EXPECT_EQ(400,
            Exchange(header + "Transfer-Encoding: chunked\r\n\r\n400\r\n" + bytes.substr(0, 1024) +
                     "\r\nzz\r\n" + bytes.substr(1024) + "\r\n0\r\n\r\n"));
  // The server notices the closed connection on its own threads. The pause gives a wrongly stored
  // half time to show up in the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(before, CountInstances());

  // The whole file is then stored, in one chunk or as it comes.
  httplib::Client client("127.0.0.1", Port());
  httplib::Result stored = client.Post("/instances", bytes, "application/dicom");
  // A Result is empty when no answer came, so it is tested before it is dereferenced.
  ASSERT_TRUE(stored);
  EXPECT_EQ(200, stored->status) << stored->body;
  // "Success" and not "AlreadyStored": neither broken attempt left this UID in the index.
  EXPECT_NE(std::string::npos, stored->body.find("\"Success\""));
  EXPECT_EQ(before + 1, CountInstances());
}

TEST_F(HttpFrontendTest, LargeUploadsGoThroughAFile)
{
  // Above the size kept in memory: streamed to a file of the folder, renamed into place.
  const std::string bytes = Upload(256 * 4096, "1.2.826.0.1.3680043.8.498.5.2");
  // Checks that the upload is large enough for the test to mean something. The 1048576 pixels of
  // two bytes take exactly 2 << 20 bytes, and the DICOM header brings the file above that.
  ASSERT_GT(bytes.size(), 2u << 20);
  httplib::Client client("127.0.0.1", Port());
  httplib::Result stored = client.Post("/instances", bytes, "application/dicom");
  ASSERT_TRUE(stored);
  ASSERT_EQ(200, stored->status) << stored->body;
  // Finds the stored file by its exact size, which the smaller uploads of the other tests cannot
  // have. One match means it was neither lost nor kept twice.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*folder_))
  {
    // A temporary name still present would mean that the rename did not happen.
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("krale-upload"));
    if (entry.is_regular_file() && entry.file_size() == bytes.size())
      files++;
  }
  EXPECT_EQ(1u, files);
  // 3 MB is above the size kept in memory but below the limit of 4 MB, so the refusal is about the
  // content (400) and not the size (413).
  EXPECT_EQ(400, client.Post("/instances", std::string(3 << 20, 'x'), "application/dicom")->status);
}

TEST_F(HttpFrontendTest, MultipartFormsStoreEachFile)
{
  // What "curl -F file=@a.dcm" sends: it once failed with 500 "Unexpected failure".
  const std::string first = Upload(256, "1.2.826.0.1.3680043.8.498.5.3");
  const std::string second = Upload(256, "1.2.826.0.1.3680043.8.498.5.4");
  httplib::Client client("127.0.0.1", Port());
  httplib::Result one = client.Post(
      "/instances",
      httplib::MultipartFormDataItems{{"file", first, "a.dcm", "application/octet-stream"}});
  ASSERT_TRUE(one);
  EXPECT_EQ(200, one->status) << one->body;
  EXPECT_NE(std::string::npos, one->body.find("\"Success\"")) << one->body;

  // The first file is sent again next to a new one. Both outcomes must appear in one answer, so a
  // duplicate neither fails the request nor stops the files after it.
  httplib::Result two = client.Post(
      "/instances", httplib::MultipartFormDataItems{{"a", first, "a.dcm", "application/dicom"},
                                                    {"b", second, "b.dcm", "application/dicom"}});
  ASSERT_TRUE(two);
  EXPECT_EQ(200, two->status) << two->body;
  EXPECT_NE(std::string::npos, two->body.find("\"AlreadyStored\"")) << two->body;
  EXPECT_NE(std::string::npos, two->body.find("\"Success\"")) << two->body;

  // The body opens with the boundary "--b" but lacks the closing "--b--". It is refused although
  // the file inside is complete, as the form may have been cut short.
  httplib::Result cut =
      client.Post("/instances", "--b\r\n\r\n" + first, "multipart/form-data; boundary=b");
  ASSERT_TRUE(cut);
  EXPECT_EQ(400, cut->status) << cut->body;
}

TEST_F(HttpFrontendTest, TheBodyLimitCountsDecompressedBytes)
{
  // A few kilobytes that inflate to twice the limit.
  const std::string bomb = GzipOf(std::string(2 * BODY_LIMIT, '\0'));
  // The compressed size alone is far below the limit, so a 413 can come only from counting the
  // inflated bytes.
  ASSERT_LT(bomb.size(), 20000u);
  EXPECT_EQ(413, Exchange("POST /tools/lookup HTTP/1.1\r\nHost: " + Host() +
                          "\r\nContent-Encoding: gzip\r\nContent-Length: " +
                          std::to_string(bomb.size()) + "\r\n\r\n" + bomb));
  // A compressed body within the limit reaches the route inflated.
  const std::string uid = GzipOf("1.2.3.4");
  EXPECT_EQ(200, Exchange("POST /tools/lookup HTTP/1.1\r\nHost: " + Host() +
                          "\r\nConnection: close\r\nContent-Encoding: gzip\r\nContent-Length: " +
                          std::to_string(uid.size()) + "\r\n\r\n" + uid));
}

TEST_F(HttpFrontendTest, AnswersWhileClientsTrickleOrIdle)
{
  // More slow and idle clients than threads: none of them holds a thread.
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 32; i++)
  {
    slow.emplace_back(new RawClient(Port()));
    // Stops inside the value of Host, so the request stays unfinished however many bytes follow
    // without a line end.
    slow.back()->Send("GET /system HTTP/1.1\r\nHost: ");
  }
  // These connect and send nothing at all. With them 48 connections are open at once.
  for (int i = 0; i < 16; i++)
    slow.emplace_back(new RawClient(Port()));
  httplib::Client client("127.0.0.1", Port());
  client.set_read_timeout(5, 0);
  for (int i = 0; i < 10; i++)
  {
    // One more byte to each trickling client per round, so a time limit restarted by any arriving
    // byte would not expire. The idle clients, from index 32 on, stay silent.
    for (size_t k = 0; k < 32; k++)
      slow[k]->Send("x");
    httplib::Result answer = client.Get("/system");
    // Stops at the first round without an answer; otherwise each later round could wait five
    // seconds more.
    ASSERT_TRUE(answer) << "no answer while clients trickle, round " << i;
    EXPECT_EQ(200, answer->status);
  }
}

TEST_F(HttpFrontendTest, WebFilesCarryTheirTypeCharsetAndCacheHeaders)
{
  httplib::Client client("127.0.0.1", Port());
  httplib::Result page = client.Get("/app/explorer.html");
  ASSERT_TRUE(page && page->status == 200);
  EXPECT_EQ("text/html; charset=utf-8", page->get_header_value("Content-Type"));
  EXPECT_EQ("nosniff", page->get_header_value("X-Content-Type-Options"));
  // Sent back below as If-None-Match. The entity tag still fits the page, so the answer is 304
  // without a body.
  const std::string etag = page->get_header_value("ETag");
  ASSERT_FALSE(etag.empty());
  httplib::Result again = client.Get("/app/explorer.html", {{"If-None-Match", etag}});
  ASSERT_TRUE(again);
  EXPECT_EQ(304, again->status);
  EXPECT_TRUE(again->body.empty());

  httplib::Result part = client.Get("/app/explorer.html", {{"Range", "bytes=0-9"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(206, part->status);
  // Both ends of a byte range are included: 0-9 is ten bytes, hence substr(0, 10) of the page
  // fetched above.
  EXPECT_EQ(page->body.substr(0, 10), part->body);
  // The header is expected on a route that serves no file as well.
  EXPECT_EQ("nosniff", client.Get("/system")->get_header_value("X-Content-Type-Options"));
}

// --fail-images 100: every image request fails, half with a 500, half with a body cut short (the
// 404 of an unknown instance is cut short as an image would be); other routes are left alone.
TEST(HttpFrontendFaults, FailsImageRequestsWithErrorsOrBodiesCutShort)
{
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("krale-faults-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(folder);
  ServerOptions options;
  options.port = 0;
  options.dicomFolder = folder;
  options.threads = 2;
  options.failImagesPercent = 100;
  // A fixed seed gives the same mix of failures in each run, so the checks for both kinds below
  // cannot fail by chance.
  options.failSeed = 9;
  {
    // Lives in a block of its own, so that the server is gone before its folder is removed.
    DevServer server(options, "");
    server.Start();
    // Reads over a raw socket because the received bytes must be counted even when they fall short
    // of the announced length, which an HTTP library would report as a failed request.
    const auto get = [&server](const std::string& uri)
    {
      RawClient client(server.GetPort());
      EXPECT_TRUE(
          client.IsConnected() &&
          client.Send("GET " + uri + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
      return client.ReadAll();
    };

    int errors = 0, cutShort = 0;
    // The URI changes with `i`, as the same URI would meet the same fate each time.
    for (int i = 0; i < 20; i++)
    {
      const std::string answer = get("/instances/missing" + std::to_string(i) + "/preview");
      const size_t headerEnd = answer.find("\r\n\r\n");
      ASSERT_NE(std::string::npos, headerEnd) << answer;
      const size_t length = answer.find("Content-Length: ");
      ASSERT_NE(std::string::npos, length) << answer;
      // "Content-Length: " has 16 characters; stoul stops at the line end after the number.
      const size_t announced = std::stoul(answer.substr(length + 16));
      // What follows the blank line, whose "\r\n\r\n" is 4 bytes long.
      const size_t received = answer.size() - headerEnd - 4;
      if (answer.compare(0, 12, "HTTP/1.1 500") == 0)
      {
        errors++;
        // The 500 is a whole answer: its body is as long as announced.
        EXPECT_EQ(announced, received);
      }
      else
      {
        cutShort++;
        EXPECT_EQ(0u, answer.compare(0, 12, "HTTP/1.1 404")) << answer;
        // The header keeps the full length while half the body arrives, rounded down: 101
        // announced bytes would give 50.
        EXPECT_EQ(announced / 2, received);
      }
    }
    EXPECT_GT(errors, 0);
    EXPECT_GT(cutShort, 0);
    // Not an image route, so the plain 404 comes through even at 100 percent. compare() gives 0
    // for a match.
    EXPECT_EQ(0u, get("/instances/missing0/tags").compare(0, 12, "HTTP/1.1 404"));
  }
  std::filesystem::remove_all(folder);
}

// A server with tight bounds, for the attacks that hold connections or inflate bodies.
class HttpFrontendLimitsTest : public ::testing::Test
{
protected:
  static const size_t PER_CLIENT = 40;

  void SetUp() override
  {
    folder_ =
        (std::filesystem::temp_directory_path() / ("krale-limits-" + std::to_string(getpid())))
            .string();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ServerOptions options;
    options.port = 0;
    options.dicomFolder = folder_;
    options.threads = 2;
    options.maxBodySize = BODY_LIMIT;
    options.maxInflatedSize = 1 << 20;
    options.bodyTimeLimit = 2;
    options.maxConnectionsPerClient = PER_CLIENT;
    server_.reset(new DevServer(options, ""));
    server_->Start();
  }

  void TearDown() override
  {
    server_.reset();
    std::filesystem::remove_all(folder_);
  }

  int Port() const { return server_->GetPort(); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }

  // The files of the folder whose names start with `prefix`.
  size_t CountFiles(const std::string& prefix) const
  {
    size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_))
      count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

  std::string folder_;
  std::unique_ptr<DevServer> server_;
};

TEST_F(HttpFrontendLimitsTest, ABodyTooSlowInAllIsAnswered408)
{
  // A byte every 200 ms keeps the body moving, but its whole time is bounded.
  RawClient client(Port());
  ASSERT_TRUE(client.Send("POST /tools/lookup HTTP/1.1\r\nHost: " + Host() +
                          "\r\nContent-Length: 1000\r\n\r\n1"));
  std::atomic<bool> done(false);
  std::thread trickle(
      [&]()
      {
        for (int i = 0; i < 50 && !done; i++)
        {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          client.Send(".");
        }
      });
  const auto start = std::chrono::steady_clock::now();
  const int status = client.ReadStatus();
  done = true;
  trickle.join();
  EXPECT_EQ(408, status);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
}

TEST_F(HttpFrontendLimitsTest, ConnectionsFromOneClientAreBounded)
{
  std::vector<std::unique_ptr<RawClient>> idle;
  for (size_t i = 0; i < PER_CLIENT; i++)
    idle.emplace_back(new RawClient(Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // One more is turned away at once, with a word.
  EXPECT_EQ(503, Exchange(Port(), "GET /system HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n"));

  // A slot given back serves the next one.
  idle.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(200, Exchange(Port(), "GET /system HTTP/1.1\r\nHost: " + Host() +
                                      "\r\nConnection: close\r\n\r\n"));
}

TEST_F(HttpFrontendLimitsTest, IdleConnectionsGiveTheirBodyBuffersBack)
{
  const size_t before = HttpConnection::GetHeldBytes();
  std::vector<std::unique_ptr<RawClient>> idle;
  const std::string uid = "1.2.3.4" + std::string(100000, ' ');
  for (int i = 0; i < 30; i++)
  {
    idle.emplace_back(new RawClient(Port()));
    ASSERT_TRUE(idle.back()->Send("POST /tools/lookup HTTP/1.1\r\nHost: " + Host() +
                                  "\r\nContent-Length: " + std::to_string(uid.size()) + "\r\n\r\n" +
                                  uid));
    char answer[512];
    ASSERT_GT(::recv(idle.back()->GetFd(), answer, sizeof(answer), 0), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Kept alive, each waits for a next request with its header buffer only.
  EXPECT_LT(HttpConnection::GetHeldBytes() - before, 30u * 8192);
}

TEST_F(HttpFrontendLimitsTest, CompressedBodiesInflateWithinTheirLimit)
{
  // Under the body limit, above the inflated limit: a few kilobytes that would be 3 MB.
  const std::string bomb = GzipOf(std::string(3 << 20, '\0'));
  ASSERT_LT(bomb.size(), 20000u);
  EXPECT_EQ(413, Exchange(Port(), "POST /instances HTTP/1.1\r\nHost: " + Host() +
                                      "\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                      std::to_string(bomb.size()) + "\r\n\r\n" + bomb));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0u, CountFiles(".krale-upload-"));
  // The same bytes uncompressed are only refused as no DICOM file.
  EXPECT_EQ(400, Exchange(Port(), "POST /instances HTTP/1.1\r\nHost: " + Host() +
                                      "\r\nConnection: close\r\nContent-Length: 3145728\r\n\r\n" +
                                      std::string(3 << 20, '\0')));
}

TEST_F(HttpFrontendLimitsTest, DeeplyNestedUploadsAreRefusedAndTheServerGoesOn)
{
  // Each of them crashed the server's parser, leaving its temporary file in the folder.
  for (const TestDicomFactory::AttackEncoding encoding :
       {TestDicomFactory::AttackEncoding_Explicit, TestDicomFactory::AttackEncoding_Deflated,
        TestDicomFactory::AttackEncoding_JpipDeflated,
        TestDicomFactory::AttackEncoding_ImplicitUnnamed})
  {
    for (const unsigned int levels : {4000u, 10000u})
    {
      const std::string attack = TestDicomFactory::CreateNestingAttack(levels, encoding);
      httplib::Client client("127.0.0.1", Port());
      httplib::Result answer = client.Post("/instances", attack, "application/dicom");
      ASSERT_TRUE(answer) << "encoding " << encoding << ", " << levels << " levels";
      EXPECT_EQ(400, answer->status) << answer->body;
      EXPECT_NE(std::string::npos, answer->body.find("nest deeper")) << answer->body;
    }
  }
  httplib::Client client("127.0.0.1", Port());
  EXPECT_EQ(200, client.Get("/system")->status);
  EXPECT_EQ(0u, CountFiles(".krale-upload-"));
  EXPECT_EQ(0u, server_->GetIndex().GetCount(ResourceLevel_Instance));
}
