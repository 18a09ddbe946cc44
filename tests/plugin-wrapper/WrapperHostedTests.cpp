// The wrapper's configuration, images and DICOM instances, through the development server's
// host services and the wrapper test plug-in, on the generated demo study.
#include "DevServer.h"

#include "common/ServerLog.h"
#include "dicom/DicomFileLoader.h"
#include "plugins/PluginHost.h"

#include "Images/PngReader.h"
#include "Toolbox/Toolbox.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <mutex>
#include <vector>

using namespace KraleDevServer;

namespace
{
  namespace fs = boost::filesystem;

  // Malformed text marks the test as failed but does not stop it; the caller then goes on with
  // whatever value the reader left.
  Json::Value ParseJson(const std::string& text)
  {
    Json::Value value;
    EXPECT_TRUE(Velkora::Toolbox::ReadJson(value, text)) << text;
    return value;
  }

  // Error entries of the test plug-in in the server's log.
  class ErrorLog
  {
  public:
    ErrorLog()
    {
      // The listener captures `this`, so the object has to stay at one address for as long as the
      // listener is installed. It runs on whichever thread writes the log entry.
      ServerLog::SetListener(
          [this](LogLevel level, const std::string& source, const std::string& text)
          {
            // The source is the name that the test plug-in returns from VelkoraPluginGetName;
            // entries from the server itself or of another level are ignored.
            if (level == LogLevel_Error && source == "wrapper-test")
            {
              // The server handles requests on its own threads while the test thread may be in
              // Take, hence the lock on both sides.
              std::lock_guard<std::mutex> lock(mutex_);
              lines_.push_back(text);
            }
          });
    }

    // An empty listener replaces the lambda, which would otherwise write into a destroyed object
    // on the next log entry.
    ~ErrorLog() { ServerLog::SetListener(ServerLog::Listener()); }

    // Hands over the entries gathered since the last call and leaves the log empty, so that each
    // check sees only the errors of its own request.
    std::vector<std::string> Take()
    {
      std::lock_guard<std::mutex> lock(mutex_);
      std::vector<std::string> lines;
      lines.swap(lines_);
      return lines;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
  };
} // namespace

class WrapperHostedTest : public ::testing::Test
{
protected:
  // One server, client and folder serve the whole suite. They are pointers so that SetUpTestSuite
  // and TearDownTestSuite decide when each is built and destroyed. The configuration file and the
  // uploaded instances therefore carry over from one test to the next.
  static fs::path* folder_;
  static DevServer* server_;
  static httplib::Client* client_;
  static std::vector<std::string>* uploaded_; // the demo study's files, as uploaded

  static void SetUpTestSuite()
  {
    // unique_path replaces each % by a random hexadecimal digit, so parallel runs get separate
    // folders.
    folder_ = new fs::path(fs::temp_directory_path() / fs::unique_path("krale-wrapper-%%%%-%%%%"));
    fs::create_directories(*folder_ / "store");
    // The shell runs this command: the single quotes keep a path with spaces in one piece, and the
    // redirection silences the generator.
    const std::string command = std::string("'") + KRALE_DEMO_GENERATOR + "' '" +
                                (*folder_ / "demo").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(0, std::system(command.c_str()));
    // Puts a valid, empty configuration in place before the server starts; tests overwrite it
    // later.
    WriteConfiguration("{}");

    ServerOptions options;
    // Port 0 lets the system choose a free port. The real number is known only after Start, which
    // is why the client is created last, from GetPort.
    options.port = 0;
    options.dicomFolder = (*folder_ / "store").string();
    options.plugins.push_back(KRALE_WRAPPER_TEST_PLUGIN);
    options.configurationFile = (*folder_ / "configuration.json").string();
    options.threads = 4;
    server_ = new DevServer(options, "");
    server_->Start();
    client_ = new httplib::Client("127.0.0.1", server_->GetPort());

    uploaded_ = new std::vector<std::string>;
    for (fs::recursive_directory_iterator it(*folder_ / "demo"), end; it != end; ++it)
    {
      if (fs::is_regular_file(it->path()))
      {
        uploaded_->push_back(it->path().string());
      }
    }
    // Directory iteration has no guaranteed order; sorting makes uploaded_->front() the same file
    // on every run.
    std::sort(uploaded_->begin(), uploaded_->end());
  }

  // The client goes before the server it talks to, and the folder is deleted only once the server
  // that uses its files is gone. The path object itself must outlive remove_all.
  static void TearDownTestSuite()
  {
    delete client_;
    delete server_;
    fs::remove_all(*folder_);
    delete folder_;
    delete uploaded_;
  }

  // Replaces the whole file. The stream is a temporary, destroyed at the end of the statement, so
  // the text is flushed and closed before the next request can read it.
  static void WriteConfiguration(const std::string& text)
  {
    std::ofstream(((*folder_) / "configuration.json").string(), std::ios::binary) << text;
  }

  // Expects status 200 even where the plug-in fails, because its JSON routes report a failure as
  // {"error": code} in a normal answer. If no response arrives at all, the result is a null value,
  // so the caller's own checks fail without a crash.
  Json::Value Get(const std::string& uri)
  {
    httplib::Result result = client_->Get(uri.c_str());
    EXPECT_TRUE(result) << uri;
    if (!result)
      return Json::Value();
    EXPECT_EQ(200, result->status) << uri << "\n" << result->body;
    return ParseJson(result->body);
  }

  // The instance identifier of an uploaded file.
  std::string Upload(const std::string& path)
  {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    // Returns an empty identifier when the request got no response; the expectation below has
    // already recorded the failure.
    httplib::Result result = client_->Post("/instances", bytes, "application/dicom");
    EXPECT_TRUE(result && result->status == 200) << path;
    return result ? ParseJson(result->body)["ID"].asString() : "";
  }

  // GoogleTest builds a new fixture for each test, so the listener is installed afresh every time
  // and errors of an earlier test cannot leak in.
  ErrorLog errors_;
};

fs::path* WrapperHostedTest::folder_ = nullptr;
DevServer* WrapperHostedTest::server_ = nullptr;
httplib::Client* WrapperHostedTest::client_ = nullptr;
std::vector<std::string>* WrapperHostedTest::uploaded_ = nullptr;

TEST_F(WrapperHostedTest, ConfigurationLookupsAndTheirExactErrors)
{
  // The server is already running, so these lookups pass only if the plug-in sees the file as it
  // is at the time of the request.
  WriteConfiguration(R"({
    // Comments are allowed in the configuration file
    "Name": "demo", "Size": "12", "Count": 7, "Negative": -3, "Zero": 0, "Ratio": 0.5,
    "Enabled": true, "Hosts": ["a", "b", "a"], "Single": "one", "Mixed": ["a", 2],
    "Map": {"k": "v"}, "BadMap": {"k": 1},
    /* a section */ "Viewer": {"Items": "not a list", "Depth": 3}
  })");
  struct Case
  {
    const char* query;
    const char* expected; // the JSON answer, compact
    const char* logged;   // the error entry, or ""
  };
  // The expected texts list members alphabetically, as JsonCpp writes them, so "path" precedes
  // "result". "Size" holds the string "12" and is refused as an integer, not converted. "Count"
  // read as a float prints 7.0 where the integer lookup prints 7. "Hosts" keeps its second "a" as
  // a list and loses it as a set. The 42 for "Missing" is the default that the plug-in passes.
  const Case cases[] = {
      {"op=string&key=Name", R"({"path":"Name","result":{"found":true,"value":"demo"}})", ""},
      {"op=integer&key=Count", R"({"path":"Count","result":{"found":true,"value":7}})", ""},
      {"op=integer&key=Size", R"({"error":15})",
       "The configuration option \"Size\" is not an integer as expected"},
      {"op=unsigned&key=Negative", R"({"error":15})",
       "The configuration option \"Negative\" is not a positive integer as expected"},
      {"op=unsigned&key=Zero", R"({"path":"Zero","result":{"found":true,"value":0}})", ""},
      {"op=float&key=Ratio", R"({"path":"Ratio","result":{"found":true,"value":0.5}})", ""},
      {"op=float&key=Count", R"({"path":"Count","result":{"found":true,"value":7.0}})", ""},
      {"op=boolean&key=Enabled", R"({"path":"Enabled","result":{"found":true,"value":true}})", ""},
      {"op=boolean&key=Name", R"({"error":15})",
       "The configuration option \"Name\" is not a Boolean as expected"},
      {"op=getInteger&key=Missing", R"({"path":"Missing","result":42})", ""},
      {"op=list&key=Hosts", R"({"path":"Hosts","result":{"found":true,"value":["a","b","a"]}})",
       ""},
      {"op=set&key=Hosts", R"({"path":"Hosts","result":{"found":true,"value":["a","b"]}})", ""},
      {"op=list&key=Single&single=1",
       R"({"path":"Single","result":{"found":true,"value":["one"]}})", ""},
      {"op=list&key=Single", R"({"error":15})",
       "The configuration option \"Single\" is not a list of strings as expected"},
      {"op=list&key=Mixed", R"({"error":15})",
       "The configuration option \"Mixed\" is not a list of strings as expected"},
      {"op=dictionary&key=Map", R"({"path":"Map","result":{"k":"v"}})", ""},
      {"op=dictionary&key=BadMap", R"({"error":15})",
       "The configuration option \"BadMap\" is not a dictionary mapping strings to strings"},
      {"op=dictionary&key=Name", R"({"error":15})",
       "The configuration option \"Name\" is not an object as expected"},
      {"op=isSection&key=Viewer", R"({"path":"Viewer","result":true})", ""},
      {"op=list&key=Items&section=Viewer", R"({"error":15})",
       "The configuration option \"Viewer.Items\" is not a list of strings as expected"},
      {"op=integer&key=Depth&section=Viewer",
       R"({"path":"Viewer.Depth","result":{"found":true,"value":3}})", ""},
      {"op=integer&key=Depth&section=Missing",
       R"({"path":"Missing.Depth","result":{"found":false}})", ""},
      {"op=string&key=x&section=Name", R"({"error":15})",
       "The configuration section \"Name\" is not an associative array as expected"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.query);
    const Json::Value answer = Get(std::string("/wrapper-test/configuration?") + c.query);
    // Without indentation the writer puts everything on one line, which allows an exact text
    // comparison; comparing parsed values would be less strict about 7 against 7.0.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    EXPECT_EQ(c.expected, Json::writeString(builder, answer));
    // Taken for successful cases too, so an unexpected entry is blamed on the query that caused
    // it.
    const std::vector<std::string> logged = errors_.Take();
    if (c.logged[0] == '\0')
    {
      // The streamed part is evaluated only when the expectation fails, that is when the list is
      // not empty, so front() is valid there.
      EXPECT_TRUE(logged.empty()) << logged.front();
    }
    else
    {
      // Comparing whole vectors also checks that the error was logged exactly once.
      EXPECT_EQ(std::vector<std::string>{c.logged}, logged);
    }
  }
}

TEST_F(WrapperHostedTest, ConfigurationThatCannotBeRead)
{
  struct Case
  {
    const char* text; // null: no file
    int code;
    const char* logged;
  };
  // Text that is not JSON gives 15, whereas valid JSON whose top level is an array or a string
  // gives -1, as does an absent file. Each has its own log message except the two wrong top
  // levels, which share one.
  const Case cases[] = {
      {"{ \"a\": ", 15, "Cannot convert some memory buffer to JSON"},
      {"[1, 2]", -1, "Unable to read the Velkora configuration"},
      {"\"text\"", -1, "Unable to read the Velkora configuration"},
      {nullptr, -1, "Cannot access the Velkora configuration"},
  };
  for (const Case& c : cases)
  {
    // A null text stands for the missing file and must not reach the trace as a string.
    SCOPED_TRACE(c.text == nullptr ? "missing" : c.text);
    if (c.text == nullptr)
      fs::remove(*folder_ / "configuration.json");
    else
      WriteConfiguration(c.text);
    EXPECT_EQ(c.code, Get("/wrapper-test/configuration?op=json")["error"].asInt());
    EXPECT_EQ(std::vector<std::string>{c.logged}, errors_.Take());
  }
  // The last case removed the file; later tests share the folder and need a readable
  // configuration.
  WriteConfiguration("{}");
}

TEST_F(WrapperHostedTest, ImagesAreCreatedCompressedDecodedAndReleasedOnce)
{
  const Json::Value answer = Get("/wrapper-test/images");
  EXPECT_EQ(3, answer["nullWidth"].asInt());
  EXPECT_EQ(3, answer["nullCompress"].asInt());
  // Width, height, pitch and pixel format: one byte per pixel makes the pitch equal to the width
  // of 16. The "jpeg" array below leaves the pitch out.
  EXPECT_EQ(ParseJson("[16, 8, 16, 1]"), answer["created"]);
  EXPECT_TRUE(answer["pngRoundTrip"].asBool());
  EXPECT_EQ(ParseJson("[16, 8, 1]"), answer["jpeg"]);
  EXPECT_EQ(3, answer["badPng"].asInt());
  EXPECT_FALSE(answer["validAfterBadPng"].asBool());
  EXPECT_TRUE(answer["accessorSharesBuffer"].asBool());
  EXPECT_EQ(8, answer["accessorPitch"].asInt());
  EXPECT_EQ(2, answer["compressUnsupported"].asInt());
  EXPECT_TRUE(answer["targetKeptOnFailure"].asBool());
  EXPECT_FALSE(answer["validAfterRelease"].asBool());
  // Two entries come from the empty image, for its width and its compression, and one from the bad
  // PNG. The unsupported compression answers code 2 without adding an error under the plug-in's
  // name.
  const std::vector<std::string> expected = {"Trying to access a NULL image",
                                             "Trying to access a NULL image",
                                             "Cannot uncompress a PNG image"};
  EXPECT_EQ(expected, errors_.Take());
  // Every handle was given back, and none twice (the host refuses a second release).
  EXPECT_EQ(0u, server_->GetPlugins().GetServices().GetImages().CountLiveImages());
}

TEST_F(WrapperHostedTest, AnsweredImagesDecodeToTheirPixels)
{
  httplib::Result png = client_->Get("/wrapper-test/answer-image");
  ASSERT_TRUE(png);
  EXPECT_EQ("image/png", png->get_header_value("Content-Type"));
  Velkora::PngReader reader;
  reader.ReadFromMemory(png->body);
  ASSERT_EQ(16u, reader.GetWidth());
  ASSERT_EQ(8u, reader.GetHeight());
  const uint8_t* pixels = static_cast<const uint8_t*>(reader.GetConstBuffer());
  // Column 3 of row 2 in the gradient x * 16 + y, so 50. Rows are stepped by the reader's pitch,
  // which may exceed the width.
  EXPECT_EQ(3 * 16 + 2, pixels[2 * reader.GetPitch() + 3]);

  // JPEG is lossy, so only the type of the answer is checked here, not the pixels.
  httplib::Result jpeg = client_->Get("/wrapper-test/answer-image?format=jpeg");
  ASSERT_TRUE(jpeg);
  EXPECT_EQ("image/jpeg", jpeg->get_header_value("Content-Type"));
  EXPECT_EQ(0u, server_->GetPlugins().GetServices().GetImages().CountLiveImages());
}

// Every frame that the host decodes for the plug-in holds the stored values that DCMTK reads from
// the file, for a CT slice and for each frame of the multi-frame dose.
TEST_F(WrapperHostedTest, DecodedFramesMatchDcmtkAndStoredInstancesAreLent)
{
  ASSERT_FALSE(uploaded_->empty());
  // The first path in sorted order is taken as the CT slice; the loop then adds each file whose
  // modality is RTDOSE.
  std::vector<std::string> files = {uploaded_->front()};
  for (const std::string& path : *uploaded_)
  {
    std::string error;
    std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadFile(error, path, false);
    OFString modality;
    if (file && file->getDataset()->findAndGetOFString(DCM_Modality, modality).good() &&
        modality == "RTDOSE")
      files.push_back(path);
  }
  // Fails if the demo study has no dose or several, since the checks below are meant for exactly
  // one file of each kind.
  ASSERT_EQ(2u, files.size()) << "a CT slice and the dose";

  for (const std::string& path : files)
  {
    SCOPED_TRACE(path);
    const std::string id = Upload(path);
    std::string error;
    std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadFile(error, path, false);
    ASSERT_TRUE(file) << error;
    DcmDataset& dataset = *file->getDataset();
    Uint16 rows = 0, columns = 0, bitsAllocated = 0;
    Sint32 frames = 1;
    dataset.findAndGetUint16(DCM_Rows, rows);
    dataset.findAndGetUint16(DCM_Columns, columns);
    dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
    // A single-frame file usually has no NumberOfFrames. The value is set again because a failed
    // lookup may have overwritten the initial 1.
    if (!dataset.findAndGetSint32(DCM_NumberOfFrames, frames).good())
      frames = 1;
    // DCMTK returns a pointer into the dataset, not a copy: it stays valid only while `file` is
    // alive and the element is unchanged.
    const Uint8* raw = nullptr;
    unsigned long length = 0;
    ASSERT_TRUE(dataset.findAndGetUint8Array(DCM_PixelData, raw, &length).good());
    // Bytes of one frame with one sample per pixel: 4 rows of 3 columns at 16 bits would give 24.
    const size_t frameSize = static_cast<size_t>(rows) * columns * (bitsAllocated / 8);
    // Pixel data may carry a padding byte to reach an even length, so it can be longer than the
    // frames. The check is fatal because the loop below reads up to that size from `raw`.
    ASSERT_LE(frameSize * static_cast<size_t>(frames), length);

    for (Sint32 frame = 0; frame < frames; frame++)
    {
      const Json::Value answer =
          Get("/wrapper-test/frame?id=" + id + "&frame=" + std::to_string(frame));
      ASSERT_FALSE(answer.isMember("error")) << answer.toStyledString();
      EXPECT_EQ(columns, answer["width"].asUInt());
      EXPECT_EQ(rows, answer["height"].asUInt());
      std::string pixels;
      Velkora::Toolbox::DecodeBase64(pixels, answer["pixels"].asString());
      // Stored values with every bit stored: the raw little-endian bytes, frame by frame.
      EXPECT_TRUE(pixels ==
                  std::string(reinterpret_cast<const char*>(raw) + frame * frameSize, frameSize))
          << "frame " << frame;
    }
    // Frames count from 0, so the index equal to `frames` is the first one past the end and must
    // be refused with code 3.
    EXPECT_EQ(
        3,
        Get("/wrapper-test/frame?id=" + id + "&frame=" + std::to_string(frames))["error"].asInt());
    // A single entry also proves that none of the valid frames above logged an error.
    EXPECT_EQ(std::vector<std::string>{"Cannot uncompress a DICOM image"}, errors_.Take());

    OFString sop;
    dataset.findAndGetOFString(DCM_SOPInstanceUID, sop);
    // The plug-in's stored-instance callback must have recorded this id by the time the upload was
    // answered. The remote AET is empty because the file came in over HTTP, not from a DICOM peer.
    const Json::Value seen = Get("/wrapper-test/instances")[id];
    EXPECT_EQ("", seen["remoteAet"].asString());
    EXPECT_EQ(sop.c_str(), seen["sopInstanceUid"].asString());
    EXPECT_EQ(sop.c_str(), seen["simplifiedSopInstanceUid"].asString());
  }
  EXPECT_EQ(0u, server_->GetPlugins().GetServices().GetImages().CountLiveImages());
}
