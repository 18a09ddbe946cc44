// Tests of DevServer as a whole: the server listening on a free port over a generated DICOM folder,
// with the test plug-in loaded, exercised over HTTP.
#include "DevServer.h"

#include "TestDicomFactory.h"
#include "common/ServerLog.h"
#include "dicom/DicomIndex.h"
#include "dicom/ResourceIdentifiers.h"
#include "plugins/PluginMemory.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace KraleDevServer;

namespace
{
  // The series and instance UIDs extend this one: the CT series is STUDY.1 and its second image
  // STUDY.1.2. The tests recompute the expected identifiers from these values, so changing one
  // here changes both the files and the expectations.
  const std::string STUDY = "1.2.826.0.1.3680043.8.498.77";
  const std::string CT_SERIES = STUDY + ".1";
  const std::string DOSE_SERIES = STUDY + ".2";
  const std::string RT_SERIES = STUDY + ".3";

  std::string CtSop(int i)
  {
    return CT_SERIES + "." + std::to_string(i);
  }

  // Describes a signed 64 x 64 CT image. The fixture stores numbers 1 to 3; 4 and 9 serve for
  // uploads, so adding a fourth file to the folder would turn those uploads into duplicates.
  TestDicomFactory::ImageSpec CtSpec(int i)
  {
    TestDicomFactory::ImageSpec spec;
    spec.studyUid = STUDY;
    spec.seriesUid = CT_SERIES;
    spec.sopInstanceUid = CtSop(i);
    spec.rows = spec.columns = 64;
    spec.isSigned = true;
    spec.instanceNumber = i;
    // Since 7 and 2000 share no factor, the 4,096 pixels pass through every remainder, so each
    // image spans exactly -1000 to 999 whatever i is. Pixel 0 of image 1 is (0 + 1) % 2000 - 1000
    // = -999. The PAM and JPEG tests rely on these numbers.
    for (int p = 0; p < 64 * 64; p++)
      spec.values.push_back((p * 7 + i) % 2000 - 1000);
    return spec;
  }

  // A message as the listener received it, with its own copies of the strings, so that it can be
  // read after the logging call has returned.
  struct LogLine
  {
    LogLevel level;
    std::string source;
    std::string text;
  };

  // Collects the server's log lines from construction to destruction. The listener captures this
  // object's address, so a recorder must stay where it was built. Lines are never cleared: after a
  // restart within a test, those of the earlier server are still found.
  class LogRecorder
  {
  public:
    LogRecorder()
    {
      ServerLog::SetListener(
          [this](LogLevel level, const std::string& source, const std::string& text)
          {
            // Server threads may log while the test reads, so writing and searching take the same
            // lock.
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(LogLine{level, source, text});
          });
    }
    // Installs an empty listener, since the previous one would go on writing into a destroyed
    // object.
    ~LogRecorder() { ServerLog::SetListener(ServerLog::Listener()); }

    // True if a line has exactly this source and this whole text. Use HasPart when the message
    // holds a path or other variable text.
    bool Has(const std::string& source, const std::string& text)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const LogLine& line : lines_)
      {
        if (line.source == source && line.text == text)
          return true;
      }
      return false;
    }

    // The source must still match exactly; only the text may be a fragment.
    bool HasPart(const std::string& source, const std::string& part)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const LogLine& line : lines_)
      {
        if (line.source == source && line.text.find(part) != std::string::npos)
          return true;
      }
      return false;
    }

  private:
    std::mutex mutex_;
    std::vector<LogLine> lines_;
  };

  // A parse error is recorded as a test failure and the value is returned anyway, so the caller's
  // next checks may fail as well. EXPECT is needed here because ASSERT can only be used in
  // functions that return void.
  Json::Value ParseJson(const std::string& text)
  {
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
    return value;
  }
} // namespace

// Runs each test against a fresh server over one folder that the whole suite shares. The server is
// rebuilt in SetUp, but files are not, so a test that uploads, deletes or moves files must bring
// the folder back to its five instances before it ends. Start may be called again within a test to
// index the folder anew.
class DevServerTest : public ::testing::Test
{
protected:
  // Runs once, before the first test: three CT images, a dose grid and a structure set, all of one
  // study, plus a text file that must not be indexed.
  static void SetUpTestSuite()
  {
    // The process number keeps test programs running at the same time out of each other's folder.
    folder_ = new std::string(
        (std::filesystem::temp_directory_path() / ("krale-devserver-" + std::to_string(getpid())))
            .string());
    // Process numbers are reused, so a folder may remain from a run that was interrupted.
    std::filesystem::remove_all(*folder_);
    std::filesystem::create_directories(*folder_ + "/nested");
    // These go into a subfolder and have no extension, so they are found only if the scan descends
    // and does not go by file names.
    for (int i = 1; i <= 3; i++)
      TestDicomFactory::Save(*TestDicomFactory::CreateImage(CtSpec(i)),
                             *folder_ + "/nested/ct" + std::to_string(i));

    TestDicomFactory::ImageSpec dose;
    dose.modality = "RTDOSE";
    dose.studyUid = STUDY;
    dose.seriesUid = DOSE_SERIES;
    dose.sopInstanceUid = DOSE_SERIES + ".1";
    dose.sopClassUid = "1.2.840.10008.5.1.4.1.1.481.2";
    dose.frames = 3;
    dose.bitsAllocated = 32;
    // Twelve values for three frames of 2 x 2. The last one is 2^31, which does not fit a signed
    // 32-bit integer, so the dose test notices if the values are treated as signed.
    dose.values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2147483648LL};
    std::unique_ptr<DcmFileFormat> doseFile = TestDicomFactory::CreateImage(dose);
    // One offset per frame. DICOM separates multiple values with a backslash, doubled here for
    // C++.
    doseFile->getDataset()->putAndInsertString(DCM_GridFrameOffsetVector, "0\\2\\4");
    TestDicomFactory::Save(*doseFile, *folder_ + "/dose.dcm");

    TestDicomFactory::ImageSpec structures;
    structures.modality = "RTSTRUCT";
    structures.studyUid = STUDY;
    structures.seriesUid = RT_SERIES;
    structures.sopInstanceUid = RT_SERIES + ".1";
    structures.sopClassUid = "1.2.840.10008.5.1.4.1.1.481.3";
    // The contours refer to the first CT image, which ties the structure set to the CT series.
    TestDicomFactory::Save(*TestDicomFactory::CreateStructureSet(structures, CtSop(1), 100),
                           *folder_ + "/rtstruct.dcm");

    std::ofstream(*folder_ + "/notes.txt") << "not a DICOM file";
  }

  static void TearDownTestSuite()
  {
    std::filesystem::remove_all(*folder_);
    delete folder_;
  }

  void SetUp() override { Start(true); }

  // Replaces the running server, if there is one, by a new one over the folder as it is now.
  // Besides SetUp, tests call it to see the effect of a restart, to leave out the web viewer or to
  // load another plug-in. The port may change, so the client is rebuilt too.
  void Start(bool webViewer, const std::string& plugin = KRALE_TEST_PLUGIN)
  {
    // The old server is destroyed before the new one is created, so the two never run over the
    // folder together.
    server_.reset();
    ServerOptions options;
    // Port 0 lets the system choose a free one; GetPort tells which after Start.
    options.port = 0;
    options.dicomFolder = *folder_;
    options.plugins.push_back(plugin);
    options.webViewer = webViewer;
    options.threads = 8;
    server_.reset(new DevServer(options, ""));
    server_->Start();
    server_->FlushChanges();
    client_.reset(new httplib::Client("127.0.0.1", server_->GetPort()));
  }

  // The client goes first, so that its connection is closed before the server it talks to.
  void TearDown() override
  {
    client_.reset();
    server_.reset();
  }

  // Without an instance UID this is the identifier of the series, with one that of the instance.
  // The patient is fixed, as all generated files belong to PATIENT-1.
  std::string Id(const std::string& series, const std::string& sop = "")
  {
    return sop.empty() ? ResourceIdentifiers::Series("PATIENT-1", STUDY, series)
                       : ResourceIdentifiers::Instance("PATIENT-1", STUDY, series, sop);
  }

  // Checks status and content type for errors as well, so a call that expects 404 also proves that
  // the error is answered as JSON.
  Json::Value GetJson(const std::string& uri, int expectedStatus = 200)
  {
    httplib::Result result = client_->Get(uri.c_str());
    EXPECT_TRUE(result) << uri;
    // The result is empty only when no answer arrived, and must not be dereferenced then. A null
    // value lets the test go on to its other checks.
    if (!result)
      return Json::Value();
    EXPECT_EQ(expectedStatus, result->status) << uri << "\n" << result->body;
    EXPECT_EQ("application/json", result->get_header_value("Content-Type")) << uri;
    return ParseJson(result->body);
  }

  // Expects 200 but leaves the content type alone. With another status the body is still returned;
  // with no answer, an empty string.
  std::string GetText(const std::string& uri, const httplib::Headers& headers = {})
  {
    httplib::Result result = client_->Get(uri.c_str(), headers);
    EXPECT_TRUE(result && result->status == 200) << uri;
    return result ? result->body : std::string();
  }

  static std::string* folder_;
  // Declared before the server, so it is built earlier and destroyed later: it hears the start-up
  // messages, and its listener is still valid while the server shuts down.
  LogRecorder log_;
  std::unique_ptr<DevServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

std::string* DevServerTest::folder_ = nullptr;

TEST_F(DevServerTest, IndexesTheFolderAndSkipsOtherFiles)
{
  // Three CT images, one dose and one structure set; notes.txt is not counted.
  EXPECT_EQ(5u, server_->GetIndex().GetCount(ResourceLevel_Instance));
  EXPECT_EQ(3u, server_->GetIndex().GetCount(ResourceLevel_Series));
  EXPECT_EQ(1u, server_->GetIndex().GetCount(ResourceLevel_Study));
}

TEST_F(DevServerTest, SeriesAndStudies)
{
  const Json::Value series = GetJson("/series/" + Id(CT_SERIES));
  EXPECT_EQ("CT", series["MainDicomTags"]["Modality"].asString());
  // The parent is compared with an identifier computed from the UIDs, not with one taken from
  // another answer, so a consistent but wrong scheme would fail.
  EXPECT_EQ(ResourceIdentifiers::Study("PATIENT-1", STUDY), series["ParentStudy"].asString());
  ASSERT_EQ(3u, series["Instances"].size());
  // In instance-number order.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(Id(CT_SERIES, CtSop(i + 1)), series["Instances"][i].asString());

  const Json::Value study = GetJson("/studies/" + series["ParentStudy"].asString());
  EXPECT_EQ(3u, study["Series"].size());
  EXPECT_EQ("Test^Patient", study["PatientMainDicomTags"]["PatientName"].asString());

  const Json::Value patients = GetJson("/patients");
  ASSERT_EQ(1u, patients.size());
  EXPECT_EQ(ResourceIdentifiers::Patient("PATIENT-1"), patients[0].asString());
  EXPECT_EQ(3u, GetJson("/studies/" + series["ParentStudy"].asString() + "/series").size());
  EXPECT_EQ("Study", GetJson("/series/" + Id(CT_SERIES) + "/study")["Type"].asString());
  // The argument has no value; its presence alone is enough.
  EXPECT_EQ(5u, GetJson("/instances?expand").size());
}

TEST_F(DevServerTest, InstancesTags)
{
  const Json::Value tags = GetJson("/series/" + Id(CT_SERIES) + "/instances-tags");
  ASSERT_EQ(3u, tags.size());
  // The answer is an object keyed by instance identifier, not a list, so the images are looked up
  // rather than counted off.
  const Json::Value& first = tags[Id(CT_SERIES, CtSop(1))];
  EXPECT_EQ("64", first["0028,0010"]["Value"].asString());
  EXPECT_EQ("Rows", first["0028,0010"]["Name"].asString());
  // The pixels are too long to be listed: their entry has a type that says so in place of the
  // data.
  EXPECT_EQ("TooLong", first["7fe0,0010"]["Type"].asString());
}

// The answer is kept between requests: it must follow the request's form and the series' content.
TEST_F(DevServerTest, InstancesTagsFollowTheFormAndTheSeriesContent)
{
  const std::string uri = "/series/" + Id(CT_SERIES) + "/instances-tags";
  const std::string added = Id(CT_SERIES, CtSop(4));
  ASSERT_EQ(3u, GetJson(uri).size());
  // The same request again, so that an answer kept from the first one gets used.
  ASSERT_EQ(3u, GetJson(uri).size());
  // In the short form the value stands directly under the tag, without the Name and Value members.
  // Asking for the full form right after shows that the two are not mixed up.
  EXPECT_EQ("64", GetJson(uri + "?short")[Id(CT_SERIES, CtSop(1))]["0028,0010"].asString());
  EXPECT_EQ("Rows", GetJson(uri)[Id(CT_SERIES, CtSop(1))]["0028,0010"]["Name"].asString());

  const std::string bytes = TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(CtSpec(4)));
  // The upload changes the series after its answer was kept: the next request must show four
  // instances, and three again after the deletion.
  ASSERT_EQ(200, client_->Post("/instances", bytes, "application/dicom")->status);
  const Json::Value four = GetJson(uri);
  EXPECT_EQ(4u, four.size());
  EXPECT_EQ("64", four[added]["0028,0010"]["Value"].asString());

  ASSERT_EQ(200, client_->Delete(("/instances/" + added).c_str())->status);
  const Json::Value three = GetJson(uri);
  EXPECT_EQ(3u, three.size());
  EXPECT_FALSE(three.isMember(added));
  // Deleted files stay below the shared folder, so the trash is emptied for the tests that follow.
  std::filesystem::remove_all(*folder_ + "/.deleted");
}

TEST_F(DevServerTest, TagsWithAndWithoutIgnoredLength)
{
  const std::string rt = "/instances/" + Id(RT_SERIES, RT_SERIES + ".1") + "/tags";
  const Json::Value tags = GetJson(rt);
  // The path goes through the first item of two nested sequences to the contour points, which are
  // too long to be listed by default.
  EXPECT_EQ("TooLong",
            tags["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0050"]["Type"].asString());

  // A tag may be written with a dash, a comma or its name. The comma also separates the tags of a
  // list: "3006,0050" is one tag, while "0010-0010,3006-0050" is two.
  const char* arguments[] = {"?ignore-length=3006-0050", "?ignore-length=3006,0050",
                             "?ignore-length=ContourData", "?ignore-length=0010-0010,3006-0050"};
  for (const char* argument : arguments)
  {
    const Json::Value full = GetJson(rt + argument);
    const Json::Value& value = full["3006,0039"]["Value"][0]["3006,0040"]["Value"][0]["3006,0050"];
    EXPECT_EQ("String", value["Type"].asString()) << argument;
    // A result of 0 from find means that the value begins with this text, the first two points of
    // the contour: (0.5, 0, 0) and (1.5, 1, 0).
    EXPECT_EQ(0u, value["Value"].asString().find("0.5\\0\\0\\1.5\\1\\0")) << argument;
  }
  GetJson(rt + "?ignore-length=nonsense", 400);
}

TEST_F(DevServerTest, DoseRoutesOfTheLoader)
{
  const std::string dose = "/instances/" + Id(DOSE_SERIES, DOSE_SERIES + ".1");
  EXPECT_EQ("1.2.840.10008.1.2.1", GetText(dose + "/metadata/TransferSyntax"));
  EXPECT_EQ("0\\2\\4", GetText(dose + "/content/3004,000c"));
  // The dash and the uppercase digit must lead to the same element as the line above.
  EXPECT_EQ("0\\2\\4", GetText(dose + "/content/3004-000C"));
  const std::string pixels = GetText(dose + "/content/7fe0,0010/0");
  // 2 x 2 pixels, 3 frames and 4 bytes give 48 bytes: the final 0 of the address returns all the
  // frames together, not the first one.
  ASSERT_EQ(2u * 2 * 3 * 4, pixels.size());
  // The values are little-endian, so 1 begins with its low byte. The explicit length is needed
  // because the literal contains zero bytes.
  EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), pixels.substr(0, 4));
  // The twelfth value starts at 11 x 4 = 44; 2^31 is 80000000 in hexadecimal, stored as 00 00 00
  // 80.
  EXPECT_EQ(std::string("\x00\x00\x00\x80", 4), pixels.substr(44, 4));
  EXPECT_EQ("1.2.840.10008.5.1.4.1.1.481.2", GetText(dose + "/metadata/SopClassUid"));
}

TEST_F(DevServerTest, ContentOfSequences)
{
  const std::string rt = "/instances/" + Id(RT_SERIES, RT_SERIES + ".1") + "/content";
  EXPECT_EQ(1u, GetJson(rt + "/3006,0020").size());
  // Addresses into sequences alternate tag, item index from 0, and tag.
  EXPECT_EQ("Sphere", GetText(rt + "/3006,0020/0/3006,0026"));
  // What is well-formed but absent gives 404, such as item 5 or an element the file does not have;
  // what cannot be read as an index or a tag gives 400.
  EXPECT_EQ(404, client_->Get((rt + "/3006,0020/5").c_str())->status);
  EXPECT_EQ(400, client_->Get((rt + "/3006,0020/x").c_str())->status);
  EXPECT_EQ(400, client_->Get((rt + "/zzzz,0000").c_str())->status);
  EXPECT_EQ(404, client_->Get((rt + "/0010,1010").c_str())->status);
}

TEST_F(DevServerTest, ImagesInPamAndPng)
{
  const std::string ct = "/instances/" + Id(CT_SERIES, CtSop(1));
  httplib::Result pam =
      client_->Get((ct + "/image-int16").c_str(), {{"Accept", "image/x-portable-arbitrarymap"}});
  ASSERT_TRUE(pam);
  EXPECT_EQ("image/x-portable-arbitrarymap", pam->get_header_value("Content-Type"));
  // The size check below counts on this exact header. MAXVAL is 65535 for signed pixels too, so
  // the reader must know the sign from the route it asked for.
  const std::string header =
      "P7\nWIDTH 64\nHEIGHT 64\nDEPTH 1\nMAXVAL 65535\nTUPLTYPE GRAYSCALE\nENDHDR\n";
  ASSERT_EQ(header.size() + 64 * 64 * 2, pam->body.size());
  // First pixel: (0 * 7 + 1) % 2000 - 1000 = -999, big-endian two's complement.
  const int16_t first =
      static_cast<int16_t>((static_cast<unsigned char>(pam->body[header.size()]) << 8) |
                           static_cast<unsigned char>(pam->body[header.size() + 1]));
  // -999 is FC19 in hexadecimal, so the body goes on after the header with FC and then 19.
  EXPECT_EQ(-999, first);

  httplib::Result png = client_->Get((ct + "/image-uint16").c_str());
  ASSERT_TRUE(png);
  EXPECT_EQ("image/png", png->get_header_value("Content-Type"));
  EXPECT_EQ(std::string("\x89PNG", 4), png->body.substr(0, 4));
  // This header marks the placeholder sent for instances without a usable image; its absence shows
  // that the PNG is a real one.
  EXPECT_FALSE(png->has_header("Content-Disposition"));

  // An Accept header that names no image format falls back to PNG instead of being refused.
  httplib::Result unnamed = client_->Get((ct + "/image-int16").c_str(), {{"Accept", "text/html"}});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(200, unnamed->status);
  EXPECT_EQ("image/png", unnamed->get_header_value("Content-Type"));
  EXPECT_EQ(200, client_->Get((ct + "/frames/0/preview").c_str())->status);
  // Frames count from 0 and this image has just one.
  EXPECT_EQ(404, client_->Get((ct + "/frames/1/preview").c_str())->status);
}

TEST_F(DevServerTest, InstancesWithoutImageAreUnsupported)
{
  const std::string rt = "/instances/" + Id(RT_SERIES, RT_SERIES + ".1");
  const char* kinds[] = {"/preview", "/image-uint16", "/image-int16"};
  for (const char* kind : kinds)
  {
    httplib::Result result =
        client_->Get((rt + kind).c_str(), {{"Accept", "image/x-portable-arbitrarymap"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(200, result->status);
    // The placeholder comes with status 200 and as PNG even though PAM was asked for, so a client
    // can tell it from an image only by this name.
    EXPECT_EQ("filename=\"unsupported.png\"", result->get_header_value("Content-Disposition"));
    EXPECT_EQ("image/png", result->get_header_value("Content-Type"));
  }
}

TEST_F(DevServerTest, CraftedPixelDataIsRefusedOnEveryImageRoute)
{
  // Rows x columns x 2 bytes x frames wraps to less than the 1,024 bytes the file holds: the
  // routes once read far past them (a crash on every request, again after each restart).
  TestDicomFactory::ImageSpec spec = CtSpec(9);
  std::unique_ptr<DcmFileFormat> file = TestDicomFactory::CreateImage(spec);
  DcmDataset& dataset = *file->getDataset();
  // The header is changed after the image was created, so that it no longer agrees with the pixel
  // data.
  dataset.putAndInsertUint16(DCM_Rows, 65362);
  dataset.putAndInsertUint16(DCM_Columns, 60104);
  // 65,362 x 60,104 x 2 x 2,347,799,568 is 2^64 + 512, so a 64-bit product wraps to 512 bytes,
  // which 1,024 bytes of pixels seem to cover.
  dataset.putAndInsertString(DCM_NumberOfFrames, "2347799568");
  const std::vector<Uint16> words(512, 1);
  dataset.putAndInsertUint16Array(DCM_PixelData, words.data(), words.size());
  // The upload succeeds because the file is readable DICOM; the mismatch matters only once pixels
  // are requested.
  httplib::Result stored =
      client_->Post("/instances", TestDicomFactory::ToBytes(*file), "application/dicom");
  ASSERT_TRUE(stored && stored->status == 200);
  const std::string id = ParseJson(stored->body)["ID"].asString();
  const std::string base = "/instances/" + id;

  // Image routes answer with the placeholder, also for a frame other than the first.
  const char* images[] = {"/preview", "/image-uint16", "/image-int16", "/frames/7/image-int16"};
  for (const char* image : images)
  {
    httplib::Result result = client_->Get((base + image).c_str());
    ASSERT_TRUE(result) << image;
    EXPECT_EQ("filename=\"unsupported.png\"", result->get_header_value("Content-Disposition"))
        << image;
  }
  // These routes return a list or raw bytes, where no placeholder image would make sense, so they
  // answer 415 with the reason.
  const char* refused[] = {"/frames", "/content/7fe0,0010/0"};
  for (const char* uri : refused)
  {
    httplib::Result result = client_->Get((base + uri).c_str());
    ASSERT_TRUE(result) << uri;
    EXPECT_EQ(415, result->status) << uri;
    EXPECT_NE(std::string::npos, result->body.find("fewer than its 2347799568 frames")) << uri;
  }
  httplib::Result jpeg = client_->Get(("/web-viewer/instances/jpeg90-" + id + "_0").c_str());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(415, jpeg->status);
  ASSERT_EQ(200, client_->Delete(base.c_str())->status);
  std::filesystem::remove_all(*folder_ + "/.deleted");
}

TEST_F(DevServerTest, WebViewerJpeg)
{
  const std::string id = Id(CT_SERIES, CtSop(2));
  // The last part of the address joins the compression with its number, the instance identifier
  // and, after the underscore, the frame.
  const Json::Value answer = GetJson("/web-viewer/instances/jpeg50-" + id + "_0");
  const Json::Value& velkora = answer["Velkora"];
  EXPECT_EQ("Jpeg", velkora["Compression"].asString());
  EXPECT_TRUE(velkora["Stretched"].asBool());
  EXPECT_TRUE(velkora["IsSigned"].asBool());
  // The stretch limits are the lowest and highest pixel of the image, and the generated values
  // span exactly -1000 to 999.
  EXPECT_EQ(-1000, velkora["StretchLow"].asInt());
  EXPECT_EQ(999, velkora["StretchHigh"].asInt());
  // The bytes FF D8 FF make exactly these four characters.
  EXPECT_EQ(0u, velkora["PixelData"].asString().find("/9j/")); // Base64 of a JPEG's first bytes

  // A frame or an instance that does not exist gives 404; a number that is zero or not numeric
  // gives 400.
  GetJson("/web-viewer/instances/jpeg50-" + id + "_1", 404);
  GetJson("/web-viewer/instances/jpeg0-" + id + "_0", 400);
  GetJson("/web-viewer/instances/jpegX-" + id + "_0", 400);
  GetJson("/web-viewer/instances/jpeg50-unknown_0", 404);
  GetJson("/plugins/web-viewer");
}

TEST_F(DevServerTest, Lookup)
{
  httplib::Result found = client_->Post("/tools/lookup", CtSop(3), "text/plain");
  ASSERT_TRUE(found);
  const Json::Value answer = ParseJson(found->body);
  ASSERT_EQ(1u, answer.size());
  EXPECT_EQ("Instance", answer[0]["Type"].asString());
  EXPECT_EQ(Id(CT_SERIES, CtSop(3)), answer[0]["ID"].asString());
  EXPECT_EQ("/instances/" + Id(CT_SERIES, CtSop(3)), answer[0]["Path"].asString());

  // DICOM pads UIDs with a NUL byte; some clients send it.
  EXPECT_EQ(
      1u,
      ParseJson(client_->Post("/tools/lookup", CtSop(3) + std::string(1, '\0'), "text/plain")->body)
          .size());
  // A UID that matches nothing yields an empty list, not an error, whereas an empty body is a bad
  // request.
  EXPECT_EQ("[]\n", client_->Post("/tools/lookup", "1.2.3.4", "text/plain")->body);
  EXPECT_EQ(400, client_->Post("/tools/lookup", "", "text/plain")->status);
  EXPECT_EQ(405, client_->Get("/tools/lookup")->status);
}

TEST_F(DevServerTest, ErrorsAreJson)
{
  struct Case
  {
    const char* method;
    const char* uri;
    int status;
  };
  // The fifth address has a percent sign without two hexadecimal digits after it, so it is
  // malformed and gives 400 rather than 404. The last two name existing addresses with a method
  // they do not offer.
  const Case cases[] = {
      {"GET", "/instances/unknown", 404},
      {"GET", "/instances/unknown/tags", 404},
      {"GET", "/series/unknown/instances-tags", 404},
      {"GET", "/nothing-here", 404},
      {"GET", "/instances/a%zz/tags", 400},
      {"PUT", "/instances", 405},
      {"DELETE", "/tools/lookup", 405},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.uri);
    // The method is part of the table, so the request is built by hand instead of through Get or
    // Put.
    httplib::Request request;
    request.method = c.method;
    request.path = c.uri;
    httplib::Result result = client_->send(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(c.status, result->status);
    const Json::Value error = ParseJson(result->body);
    // The body repeats the status, and the two must agree.
    EXPECT_EQ(c.status, error["HttpStatus"].asInt());
    EXPECT_TRUE(error.isMember("Message"));
  }
  EXPECT_EQ("GET,POST", client_->Put("/instances", "", "text/plain")->get_header_value("Allow"));
}

TEST_F(DevServerTest, PathTraversalNeverReachesTheFileSystem)
{
  // Encoded slashes and dots become path separators and parent folders only after decoding, so
  // checking the raw address would miss them. The plain addresses name package files that lie
  // outside a library's dist folder.
  const char* uris[] = {
      "/instances/..%2f..%2fetc%2fpasswd/tags",
      "/instances/..%2f..%2fetc%2fpasswd/file",
      "/instances/%2e%2e/content",
      "/app/..%2f..%2f..%2fetc%2fpasswd",
      "/app/libs/jquery-mobile/dist/..%2f..%2f..%2f..%2fetc%2fpasswd",
      "/app/libs/jquery-mobile/dist/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd",
      "/app/libs/jquery-mobile/package.json",
      "/app/libs/playwright-core/package.json",
      "/app/libs/jquery-mobile/dist/.%2e/package.json",
  };
  for (const char* uri : uris)
  {
    SCOPED_TRACE(uri);
    httplib::Result result = client_->Get(uri);
    ASSERT_TRUE(result);
    EXPECT_EQ(404, result->status);
    // A password file has a line for root, so this text in the body would show that the file was
    // read.
    EXPECT_EQ(std::string::npos, result->body.find("root:"));
  }
}

TEST_F(DevServerTest, UploadStoresUnderTheIdentifier)
{
  TestDicomFactory::ImageSpec spec = CtSpec(4);
  const std::string bytes = TestDicomFactory::ToBytes(*TestDicomFactory::CreateImage(spec));
  const std::string id = Id(CT_SERIES, CtSop(4));

  httplib::Result first = client_->Post("/instances", bytes, "application/dicom");
  ASSERT_TRUE(first);
  ASSERT_EQ(200, first->status) << first->body;
  const Json::Value answer = ParseJson(first->body);
  EXPECT_EQ("Success", answer["Status"].asString());
  EXPECT_EQ(id, answer["ID"].asString());
  EXPECT_EQ(Id(CT_SERIES), answer["ParentSeries"].asString());
  // Uploads go to the top of the folder and are named after their identifier, whatever name the
  // file had at the client.
  EXPECT_TRUE(std::filesystem::is_regular_file(*folder_ + "/" + id + ".dcm"));
  EXPECT_EQ(4u, GetJson("/series/" + Id(CT_SERIES))["Instances"].size());

  // The same bytes again are no error and do not add an instance.
  EXPECT_EQ("AlreadyStored",
            ParseJson(client_->Post("/instances", bytes, "application/dicom")->body)["Status"]
                .asString());

  EXPECT_EQ(400, client_->Post("/instances", "not DICOM at all", "application/dicom")->status);
  EXPECT_EQ(400, client_->Post("/instances", "", "application/dicom")->status);

  // "curl --data-binary @file" labels the body as a form; it is still the file, whatever its size.
  ASSERT_GT(bytes.size(), 8192u);
  // 8,192 bytes is the default limit of cpp-httplib for form bodies, so a smaller file would not
  // show that the label makes no difference.
  httplib::Result labelled =
      client_->Post("/instances", bytes, "application/x-www-form-urlencoded");
  ASSERT_TRUE(labelled);
  EXPECT_EQ(200, labelled->status) << labelled->body;
  EXPECT_EQ("AlreadyStored", ParseJson(labelled->body)["Status"].asString());

  // Deleting takes the file away again (and keeps the folder as the other tests expect it); a
  // second deletion of a file of the same name does not overwrite the first one in the trash.
  const Json::Value removed = ParseJson(client_->Delete(("/instances/" + id).c_str())->body);
  // The series still has its three other images, so it is the nearest ancestor left.
  EXPECT_EQ(Id(CT_SERIES), removed["RemainingAncestor"]["ID"].asString());
  EXPECT_FALSE(std::filesystem::exists(*folder_ + "/" + id + ".dcm"));
  GetJson("/instances/" + id, 404);
  ASSERT_EQ(200, client_->Post("/instances", bytes, "application/dicom")->status);
  ASSERT_EQ(200, client_->Delete(("/instances/" + id).c_str())->status);
  EXPECT_TRUE(std::filesystem::is_regular_file(*folder_ + "/.deleted/" + id + ".dcm"));
  // The second file of that name gets a number after its extension.
  EXPECT_TRUE(std::filesystem::is_regular_file(*folder_ + "/.deleted/" + id + ".dcm-1"));
  std::filesystem::remove_all(*folder_ + "/.deleted");
}

TEST_F(DevServerTest, DeletionMovesTheFilesIntoTheTrash)
{
  // The folder is the user's own: a deleted series leaves the index, and its files move below
  // ".deleted", with their paths, where nothing is indexed.
  const std::string folder = *folder_;
  ASSERT_EQ(200, client_->Delete(("/series/" + Id(CT_SERIES)).c_str())->status);
  GetJson("/series/" + Id(CT_SERIES), 404);
  for (int i = 1; i <= 3; i++)
  {
    const std::string name = "nested/ct" + std::to_string(i);
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    // The path below the trash is the same as below the folder, which makes it possible to move
    // the file back to its place.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/.deleted/" + name)) << name;
  }

  // A restart scans the folder again. Only the dose and the structure set may be found, although
  // the CT files still lie below it.
  Start(true);
  EXPECT_EQ(2u, server_->GetIndex().GetCount(ResourceLevel_Instance));
  GetJson("/series/" + Id(CT_SERIES), 404);

  // Moving them back restores the series.
  for (int i = 1; i <= 3; i++)
  {
    const std::string name = "nested/ct" + std::to_string(i);
    // The other tests need the CT series, so the files must return to the shared folder.
    std::filesystem::rename(folder + "/.deleted/" + name, folder + "/" + name);
  }
  std::filesystem::remove_all(folder + "/.deleted");
  // The files were moved without the server taking part, so a new scan is needed to index them.
  Start(true);
  EXPECT_EQ(5u, server_->GetIndex().GetCount(ResourceLevel_Instance));
  EXPECT_EQ(3u, GetJson("/series/" + Id(CT_SERIES))["Instances"].size());
}

TEST_F(DevServerTest, DeeplyNestedFilesAreRefusedWithoutParsing)
{
  // A few megabytes that DCMTK's recursive parser would follow until the thread's stack ends.
  const std::string attack = TestDicomFactory::CreateNestingAttack(200000);
  httplib::Result refused = client_->Post("/instances", attack, "application/dicom");
  ASSERT_TRUE(refused);
  EXPECT_EQ(400, refused->status);
  EXPECT_NE(std::string::npos, refused->body.find("nest deeper than 64 levels")) << refused->body;
  EXPECT_EQ(5u, GetJson("/instances").size()); // still serving

  // The same shape, shallow, is a valid instance.
  const std::string shallow = TestDicomFactory::CreateNestingAttack(3);
  httplib::Result accepted = client_->Post("/instances", shallow, "application/dicom");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(200, accepted->status) << accepted->body;
  const std::string id = ParseJson(accepted->body)["ID"].asString();
  // Three levels are within the limit, and the outer sequence is indexed and listed like any
  // other.
  EXPECT_EQ("Sequence", GetJson("/instances/" + id + "/tags")["0008,1115"]["Type"].asString());
  client_->Delete(("/instances/" + id).c_str());

  // The same file in the folder is skipped when the folder is indexed.
  const std::string path = *folder_ + "/nested/deep.dcm";
  std::ofstream(path, std::ios::binary) << attack;
  Start(true);
  // Deleted once the new server has started, so that the tests that follow do not come across it.
  std::filesystem::remove(path);
  EXPECT_EQ(5u, server_->GetIndex().GetCount(ResourceLevel_Instance));
  EXPECT_TRUE(log_.HasPart("server", "deep.dcm: its sequences nest deeper than 64 levels"));
}

TEST_F(DevServerTest, IdentifiersAreStableAcrossRestarts)
{
  const Json::Value before = GetJson("/instances");
  Start(true);
  // The lists are compared whole, so the order must survive the restart as well as the
  // identifiers.
  EXPECT_EQ(before, GetJson("/instances"));
}

TEST_F(DevServerTest, KeepAliveServesSeveralRequestsOnOneConnection)
{
  // A plain socket, because an HTTP client could reconnect without telling, and the test would
  // pass with one connection per request.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(server_->GetPort()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)));

  // HTTP/1.1 connections stay open unless a side asks otherwise, so no Connection header is sent.
  const std::string request = "GET /system HTTP/1.1\r\nHost: localhost\r\n\r\n";
  std::string received;
  // The next request is sent only after the previous answer is complete. The closing braces of all
  // answers so far are counted: after the request with i = 1, reading goes on until there are two.
  // This holds only while the /system answer has no nested object.
  for (int i = 0; i < 3; i++)
  {
    ASSERT_EQ(static_cast<ssize_t>(request.size()), write(fd, request.data(), request.size()));
    // Read until this answer's body (a JSON object) is complete.
    while (std::count(received.begin(), received.end(), '}') < i + 1)
    {
      char buffer[4096];
      const ssize_t count = read(fd, buffer, sizeof(buffer));
      // A read of 0 bytes means that the server closed the connection; without this check the loop
      // would never end.
      ASSERT_GT(count, 0) << "the server closed the connection after " << i << " answers";
      received.append(buffer, static_cast<size_t>(count));
    }
  }
  close(fd);
  size_t answers = 0;
  // Each answer begins with one status line, so counting them also shows that all three succeeded.
  for (size_t at = received.find("HTTP/1.1 200"); at != std::string::npos;
       at = received.find("HTTP/1.1 200", at + 1))
    answers++;
  EXPECT_EQ(3u, answers);
}

TEST_F(DevServerTest, GzipWhenTheClientAsks)
{
  // Otherwise the client would unpack the body itself, and neither its size nor its first bytes
  // could be checked.
  client_->set_decompress(false);
  // The two markers are replaced by hand below, not by printf: %s stands for the CT series and %i
  // for its first image.
  const char* uris[] = {"/series/%s/instances-tags", "/instances/%i/content/7fe0,0010/0",
                        "/instances/%i/tags"};
  for (std::string uri : uris)
  {
    uri.replace(uri.find('%'), 2,
                uri.find("%s") != std::string::npos ? Id(CT_SERIES) : Id(CT_SERIES, CtSop(1)));
    SCOPED_TRACE(uri);
    httplib::Result plain = client_->Get(uri.c_str());
    httplib::Result zipped = client_->Get(uri.c_str(), {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(plain && zipped);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ("gzip", zipped->get_header_value("Content-Encoding"));
    EXPECT_LT(zipped->body.size(), plain->body.size());
    // These two bytes begin every gzip stream.
    EXPECT_EQ(std::string("\x1f\x8b", 2), zipped->body.substr(0, 2));
  }
}

TEST_F(DevServerTest, PluginRoutes)
{
  EXPECT_EQ("hello", GetText("/test-plugin/hello"));
  httplib::Result post = client_->Post("/test-plugin/hello", "x", "text/plain");
  EXPECT_EQ(405, post->status);
  EXPECT_EQ("GET", post->get_header_value("Allow"));

  httplib::Result echo =
      client_->Post("/test-plugin/echo/a%2Fb?k=v%20w", {{"X-Test", "42"}}, "payload", "text/plain");
  // The plug-in receives the address and the query decoded, and the header name in lowercase.
  EXPECT_EQ("method=2;url=/test-plugin/echo/a/b;group=a/b;get=k:v w;x-test=42;body=payload",
            echo->body);

  // Methods that the plug-in interface cannot name never reach a callback (as a GET, say). Their
  // 405 names the route's methods, asked of the plug-in with a GET, which changes nothing.
  const struct
  {
    const char* uri;
    const char* allowed;
  } routes[] = {{"/test-plugin/hello", "GET"}, {"/test-plugin/counter", "POST"}};
  for (const auto& route : routes)
  {
    SCOPED_TRACE(route.uri);
    httplib::Result patch = client_->Patch(route.uri, "payload", "text/plain");
    httplib::Result options = client_->Options(route.uri);
    ASSERT_TRUE(patch && options);
    EXPECT_EQ(405, patch->status);
    EXPECT_EQ(route.allowed, patch->get_header_value("Allow"));
    EXPECT_EQ(405, options->status);
    EXPECT_EQ(route.allowed, options->get_header_value("Allow"));
  }
  httplib::Result patch = client_->Patch("/test-plugin/echo/x", "payload", "text/plain");
  ASSERT_TRUE(patch);
  EXPECT_EQ(405, patch->status);
  // The echo callback begins its answer with this text, so its absence shows that the callback did
  // not produce the body.
  EXPECT_EQ(std::string::npos, patch->body.find("method=")) << patch->body;
  // The count is 1 after this first POST, so the PATCH and OPTIONS requests above, and the
  // question about the allowed methods, did not change it.
  EXPECT_EQ("1", client_->Post("/test-plugin/counter", "", "text/plain")->body);

  EXPECT_EQ(GetText("/system"), GetText("/test-plugin/internal"));
  EXPECT_EQ("3010=0:hello;3001=17", GetText("/test-plugin/layers"));
  EXPECT_EQ(404, client_->Get("/test-plugin/fail")->status);
  EXPECT_EQ(500, client_->Get("/test-plugin/throws")->status);
  EXPECT_EQ(204, client_->Get("/test-plugin/status")->status);
  // The callback answers twice. The client gets the first answer, and the second attempt returns
  // an error code to the plug-in, which logs it.
  EXPECT_EQ("first", GetText("/test-plugin/twice"));
  EXPECT_TRUE(log_.Has("devserver-test", "second answer gave 6"));
  EXPECT_TRUE(log_.Has("devserver-test", "hello served for /test-plugin/hello"));
}

TEST_F(DevServerTest, PluginStartUp)
{
  // These lines were logged while SetUp started the server, before the test body ran.
  EXPECT_TRUE(log_.Has("devserver-test", "test plug-in initializing with server mainline"));
  EXPECT_TRUE(log_.Has("devserver-test", "web-viewer present"));
  // Code 26 is what the services return for a number they do not know.
  EXPECT_TRUE(log_.Has("devserver-test", "unknown service answered 26"));

  const Json::Value plugins = GetJson("/plugins");
  // Only one plug-in is loaded from a file; the web viewer is added by its option and listed after
  // it.
  ASSERT_EQ(2u, plugins.size());
  EXPECT_EQ("devserver-test", plugins[0].asString());
  EXPECT_EQ("web-viewer", plugins[1].asString());
  const Json::Value plugin = GetJson("/plugins/devserver-test");
  EXPECT_EQ("1.2.3", plugin["Version"].asString());
  EXPECT_TRUE(plugin["ExtendsVelkoraExplorer"].asBool());
  EXPECT_NE(std::string::npos,
            GetText("/plugins/explorer.js").find("window.kraleTestPlugin = true;"));

  // Stopped here rather than in TearDown, so that the message can still be checked. TearDown then
  // destroys a server that has already stopped.
  server_->Stop();
  EXPECT_TRUE(log_.Has("devserver-test", "server stopped"));
}

TEST_F(DevServerTest, WithoutTheWebViewer)
{
  Start(false);
  // The recorder still holds the lines of the server that SetUp started with the viewer, so the
  // check is for a message that only its absence causes.
  EXPECT_TRUE(log_.Has("devserver-test", "web-viewer missing, code 17"));
  GetJson("/plugins/web-viewer", 404);
  GetJson("/web-viewer/instances/jpeg50-" + Id(CT_SERIES, CtSop(1)) + "_0", 404);
  EXPECT_EQ(1u, GetJson("/plugins").size());
}

TEST_F(DevServerTest, ConcurrentRequestsThroughPluginAndRoutes)
{
  const int port = server_->GetPort();
  const std::string tags = "/instances/" + Id(CT_SERIES, CtSop(2)) + "/tags";
  std::vector<std::thread> threads;
  std::atomic<int> failures(0);
  for (int t = 0; t < 8; t++)
  {
    threads.emplace_back(
        [&, t]()
        {
          // Each thread has its own client and thus its own connection, so the requests really
          // overlap; sharing the client of the fixture would queue them.
          httplib::Client client("127.0.0.1", port);
          for (int i = 0; i < 20; i++)
          {
            // Even threads go through the plug-in, which calls back into the server, and odd ones
            // read tags directly: 80 requests of each kind.
            httplib::Result result =
                client.Get((t % 2 == 0) ? "/test-plugin/internal" : tags.c_str());
            // Failures are counted and checked after the threads have ended, which reports one
            // number instead of up to 160 messages.
            if (!result || result->status != 200)
              failures++;
          }
        });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(0, failures.load());
  // Checked after the join, when no request is in progress: memory lent to the plug-in must have
  // been given back, and nothing else freed in its place.
  EXPECT_EQ(0u, PluginMemory::GetOutstandingCount());
  EXPECT_EQ(0u, PluginMemory::GetInvalidFreeCount());
}

TEST_F(DevServerTest, ViewerUrlsAndExplorer)
{
  const std::vector<ViewerLink> links = server_->GetViewerLinks();
  ASSERT_EQ(1u, links.size());
  // The dose and the structure set are in the same study as the CT series, so one link opens all
  // three.
  EXPECT_EQ(server_->GetBaseUrl() + "/krale-halvorin/index.html?ctseries=" + Id(CT_SERIES) +
                "&rtdose=" + Id(DOSE_SERIES, DOSE_SERIES + ".1") +
                "&rtstruct=" + Id(RT_SERIES, RT_SERIES + ".1"),
            links[0].url);
  EXPECT_EQ("Test^Patient, Phantom", links[0].description);

  const std::string html = GetText("/app/explorer.html");
  EXPECT_NE(std::string::npos, html.find("id=\"series\""));
  EXPECT_NE(std::string::npos, html.find("id=\"series-delete\""));
  EXPECT_NE(std::string::npos, GetText("/app/explorer.js").find("$.mobile.pageData"));
  httplib::Result root = client_->Get("/");
  // The client does not follow redirects by default, so the redirect itself can be checked.
  EXPECT_EQ(302, root->status);
  EXPECT_EQ("/app/explorer.html", root->get_header_value("Location"));
}

TEST_F(DevServerTest, RealPlugin)
{
#ifndef KRALE_REAL_PLUGIN
  GTEST_SKIP() << "the plug-in is not built in this configuration";
#else
  // Replaces the test plug-in that SetUp loaded.
  Start(true, KRALE_REAL_PLUGIN);
  httplib::Result page = client_->Get("/krale-halvorin/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(200, page->status);
  EXPECT_EQ(0u, page->get_header_value("Content-Type").find("text/html"));
  httplib::Result post = client_->Post("/krale-halvorin/index.html", "", "text/plain");
  httplib::Result patch = client_->Patch("/krale-halvorin/index.html", "", "text/plain");
  ASSERT_TRUE(post && patch);
  EXPECT_EQ(405, post->status);
  EXPECT_EQ(405, patch->status);
  EXPECT_EQ("GET", post->get_header_value("Allow"));
  EXPECT_EQ("GET", patch->get_header_value("Allow"));
  EXPECT_NE(std::string::npos, GetText("/plugins/explorer.js").find("Krale MPR RT Sample Viewer"));
  // This must come before the restart below: the recorder keeps old lines, so afterwards the
  // message would be found.
  EXPECT_FALSE(log_.HasPart("krale-halvorin", "requires the Velkora Web Viewer plugin"));

  Start(false, KRALE_REAL_PLUGIN);
  EXPECT_TRUE(log_.HasPart("krale-halvorin", "requires the Velkora Web Viewer plugin"));
#endif
}

// The explorer's libraries go with the executable, wherever it was built or installed: none of the
// places searched depends on the source tree the server was built from.
TEST(DevServerLibraries, FoundBesideTheExecutableOrWhereItIsInstalled)
{
  // A folder of its own, apart from that of the other tests, as this test does not use their
  // fixture.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("krale-libs-" + std::to_string(getpid()));
  const struct
  {
    // Both paths are relative to the temporary root. The first case has the libraries beside the
    // executable; the second goes from bin to the neighbouring share folder.
    const char* executable;
    const char* libraries; // empty: none anywhere
  } cases[] = {
      {"build/devserver/KraleDevServer", "build/devserver/explorer-libs"},
      {"usr/local/bin/KraleDevServer", "usr/local/share/krale-halvorin/explorer-libs"},
      {"moved/KraleDevServer", ""},
  };
  for (const auto& c : cases)
  {
    // Each case starts from nothing, otherwise the last one could find libraries left by an
    // earlier one.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories((root / c.executable).parent_path());
    // An empty file is enough, because only the location of the executable matters.
    std::ofstream((root / c.executable).string()) << "";
    if (*c.libraries != '\0')
    {
      for (const char* file :
           {"jquery-mobile/dist/jquery.mobile.min.js", "jquery-for-mobile/dist/jquery.min.js"})
      {
        std::filesystem::create_directories((root / c.libraries / file).parent_path());
        std::ofstream((root / c.libraries / file).string()) << "/* library */";
      }
    }

    ServerOptions options;
    options.dicomFolder = root.string();
    // The server is never started: the libraries are already located when it has been constructed.
    DevServer server(options, (root / c.executable).string());
    // With no libraries in either place the folder is an empty string, not a path that does not
    // exist.
    EXPECT_EQ(*c.libraries == '\0' ? std::string() : (root / c.libraries).string(),
              server.GetLibrariesFolder())
        << c.executable;
  }
  std::filesystem::remove_all(root);
}
