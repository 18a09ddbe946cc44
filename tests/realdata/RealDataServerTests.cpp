// End-to-end tests of the development server's REST routes on real RT studies (and the demo study),
// each uploaded file by file through "POST /instances" into an empty server.
#include "Core/VelkoraException.h"
#include "DicomFormat/DicomImageInformation.h"
#include "DicomFormat/DicomMap.h"
#include "Images/ImageProcessing.h"
#include "Loaders/DicomStructureSetLoader.h"
#include "Loaders/VelkoraMultiframeVolumeLoader.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"
#include "Volumes/DicomInstanceParameters.h"
#include "Volumes/DoseGrid.h"
#include "Volumes/DoseVolumeHistograms.h"
#include "support/TestLoadersContext.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dcmtk/dcmdata/dctk.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iostream>
#include <jpeglib.h>
#include <json/json.h>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace
{
  // What a test needs to know of one uploaded file, read with DCMTK.
  struct UploadedFile
  {
    fs::path path;
    // Assigned from the answer to the upload, and used in the routes that address this instance.
    std::string id; // the server's instance identifier
    std::string sopInstanceUid, seriesInstanceUid, studyInstanceUid, modality, transferSyntax;
    unsigned rows = 0, columns = 0, frames = 1, bitsAllocated = 0, pixelRepresentation = 0;
    // True only if uncompressed pixel bytes could be read; the image tests use it to pass over
    // structure sets.
    bool hasPixels = false;
    std::string pixelBytes;       // the raw little-endian pixel data of all frames
    std::string gridFrameOffsets; // as stored in the file
  };

  // Returns all values of the element joined by backslashes, where findAndGetOFString would give
  // just one of them. A missing element gives an empty string.
  std::string GetString(DcmItem& item, const DcmTagKey& tag)
  {
    OFString value;
    item.findAndGetOFStringArray(tag, value);
    return value.c_str();
  }

  // Returns false if DCMTK cannot load the file, which is how UploadEveryFile tells DICOM files
  // from others. Missing elements are no error: they leave empty strings, zeros, or a frame count
  // of 1.
  bool ReadFile(UploadedFile& file, const fs::path& path)
  {
    DcmFileFormat format;
    if (format.loadFile(path.string().c_str()).bad())
    {
      return false;
    }
    DcmDataset& dataset = *format.getDataset();
    file.path = path;
    file.sopInstanceUid = GetString(dataset, DCM_SOPInstanceUID);
    file.seriesInstanceUid = GetString(dataset, DCM_SeriesInstanceUID);
    file.studyInstanceUid = GetString(dataset, DCM_StudyInstanceUID);
    file.modality = GetString(dataset, DCM_Modality);
    // The transfer syntax is kept in the file's meta header, not in the dataset.
    file.transferSyntax = GetString(*format.getMetaInfo(), DCM_TransferSyntaxUID);
    Uint16 value = 0;
    file.rows = dataset.findAndGetUint16(DCM_Rows, value).good() ? value : 0;
    file.columns = dataset.findAndGetUint16(DCM_Columns, value).good() ? value : 0;
    file.bitsAllocated = dataset.findAndGetUint16(DCM_BitsAllocated, value).good() ? value : 0;
    file.pixelRepresentation =
        dataset.findAndGetUint16(DCM_PixelRepresentation, value).good() ? value : 0;
    Sint32 frames = 1;
    file.frames = dataset.findAndGetSint32(DCM_NumberOfFrames, frames).good() ? frames : 1;
    file.gridFrameOffsets = GetString(dataset, DCM_GridFrameOffsetVector);

    const Uint8* bytes = nullptr;
    unsigned long length = 0;
    // Asks for the uncompressed form before the bytes are read. If the pixel data cannot be had as
    // plain bytes, the read below fails and hasPixels stays false.
    dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
    if (dataset.findAndGetUint8Array(DCM_PixelData, bytes, &length).good() && bytes != nullptr)
    {
      file.hasPixels = true;
      // The pointer refers to memory of the dataset, which is gone when this function returns, so
      // the bytes are copied.
      file.pixelBytes.assign(reinterpret_cast<const char*>(bytes), length);
    }
    return true;
  }

  // Splits a DICOM multi-value at its backslashes: "0\3\6" gives 0, 3 and 6. Empty text gives an
  // empty list, while an item that is no number makes std::stod throw and so fails the test.
  std::vector<double> ParseNumbers(const std::string& text)
  {
    std::vector<double> values;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, '\\'))
    {
      values.push_back(std::stod(item));
    }
    return values;
  }

  // False means that the text is not valid JSON; the parser's own message is dropped, and callers
  // report the text or the route instead.
  bool ParseJson(Json::Value& value, const std::string& text)
  {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
  }

  // The server's full tag form: "gggg,eeee" members with "Name", "Type" and "Value", sequences as
  // arrays of such objects.
  void CheckFullTags(std::vector<std::string>& problems, const Json::Value& tags,
                     const std::string& where)
  {
    // Static, so that the expression is compiled once and not again for each nested item.
    // Upper-case hexadecimal digits do not match.
    static const std::regex TAG("^[0-9a-f]{4},[0-9a-f]{4}$");
    if (!tags.isObject())
    {
      problems.push_back(where + ": not an object");
      return;
    }
    for (const std::string& name : tags.getMemberNames())
    {
      const Json::Value& member = tags[name];
      // The order matters: whether the member is an object is tested before its fields are looked
      // up by name. A missing field reads as null and so fails the isString tests.
      if (!std::regex_match(name, TAG) || !member.isObject() || !member["Name"].isString() ||
          !member["Type"].isString() || !member.isMember("Value"))
      {
        problems.push_back(where + ": malformed member " + name);
        continue;
      }
      const std::string type = member["Type"].asString();
      if (type == "Sequence")
      {
        if (!member["Value"].isArray())
        {
          problems.push_back(where + ": sequence " + name + " without an array");
          continue;
        }
        for (Json::ArrayIndex i = 0; i < member["Value"].size(); i++)
        {
          // Each level adds its place to the text, so a problem in the first ROI contour item is
          // reported under ".../3006,0039[0]". Problems are collected, not asserted, so one call
          // can return several.
          CheckFullTags(problems, member["Value"][i],
                        where + "/" + name + "[" + std::to_string(i) + "]");
        }
      }
      else if (type == "String" && !member["Value"].isString())
      {
        problems.push_back(where + ": string " + name + " without a string value");
      }
      else if (type != "String" && type != "Null" && type != "TooLong" && type != "Binary")
      {
        // The types "Null", "TooLong" and "Binary" pass whatever their value holds; that the
        // member "Value" exists was checked above.
        problems.push_back(where + ": unknown type " + type + " of " + name);
      }
    }
  }

  // Shifts six bits in per character and takes a byte out once eight are there. For "TWFu", T (19)
  // and W (22) give 1238 in twelve bits; shifted right by the four left over that is 77, the
  // letter M, and the whole text gives "Man". Padding ends the decoding, and any other foreign
  // character, a line break included, throws.
  std::string DecodeBase64(const std::string& text)
  {
    static const std::string ALPHABET =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text)
    {
      if (c == '=')
      {
        break;
      }
      const size_t index = ALPHABET.find(c);
      if (index == std::string::npos)
      {
        throw std::runtime_error("not Base64");
      }
      // Old bits move out at the top of the unsigned value, which is harmless: at most twelve low
      // bits are still wanted.
      buffer = (buffer << 6) | static_cast<unsigned>(index);
      bits += 6;
      if (bits >= 8)
      {
        bits -= 8;
        result.push_back(static_cast<char>((buffer >> bits) & 0xff));
      }
    }
    return result;
  }

  struct JpegErrorManager
  {
    // Has to stay the first member, because OnJpegError turns the pointer to this part back into a
    // pointer to the whole structure.
    jpeg_error_mgr base;
    jmp_buf jump;
  };

  // Replaces libjpeg's default handler, which would end the whole test process. An error_exit
  // handler must not return, so it jumps back to the setjmp in DecodeJpeg.
  void OnJpegError(j_common_ptr info)
  {
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
  }

  // Decodes a JPEG entirely; false if libjpeg rejects it.
  bool DecodeJpeg(unsigned& width, unsigned& height, unsigned& components, const std::string& data)
  {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    // The error manager is installed before the decompressor is created, because creating it can
    // already report an error.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    // setjmp returns 0 on the first pass. A libjpeg error later lands here with 1, and the
    // decompressor is released before the failure is reported.
    if (setjmp(error.jump))
    {
      jpeg_destroy_decompress(&info);
      return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output sizes are valid only after jpeg_start_decompress.
    width = info.output_width;
    height = info.output_height;
    components = info.output_components;
    std::vector<unsigned char> row(width * components);
    // All rows are decoded though the samples are thrown away, so that an error libjpeg raises
    // after the header counts as well.
    while (info.output_scanline < info.output_height)
    {
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
  }

  // Splits a PAM into its header fields and its samples.
  bool ParsePam(std::map<std::string, std::string>& header, std::string& samples,
                const std::string& body)
  {
    header.clear();
    samples.clear();
    // The magic number takes the first three bytes, which is why the search for header lines
    // starts at position 3.
    if (body.compare(0, 3, "P7\n") != 0)
    {
      return false;
    }
    size_t position = 3;
    for (;;)
    {
      const size_t end = body.find('\n', position);
      if (end == std::string::npos)
      {
        // The text ended before an ENDHDR line, so this is no complete PAM.
        return false;
      }
      const std::string line = body.substr(position, end - position);
      position = end + 1;
      if (line == "ENDHDR")
      {
        // Everything after the ENDHDR line is taken as it is, since binary samples may contain
        // newline bytes. The length is left for the caller to check.
        samples = body.substr(position);
        return true;
      }
      const size_t space = line.find(' ');
      // "WIDTH 512" is stored as "512" under "WIDTH"; a line without a space becomes a key with an
      // empty value.
      header[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
  }

  // The development server as a child process on a loopback port, stopped at destruction. The
  // server picks a free port itself (--port 0) and names it in its log: a port probed free here
  // could be taken by a test running in parallel before the server binds it.
  class DevServerProcess
  {
  public:
    DevServerProcess(const fs::path& dicomFolder, const fs::path& logFile) : logFile_(logFile)
    {
      const std::string folder = dicomFolder.string();
      pid_ = fork();
      if (pid_ == 0)
      {
        const int log = open(logFile.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Standard output and standard error both go to the log file, from which ReadListeningPort
        // learns the port.
        dup2(log, 1);
        dup2(log, 2);
        execl(KRALE_DEVSERVER_EXECUTABLE, KRALE_DEVSERVER_EXECUTABLE, "--port", "0", "--dicom",
              folder.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves without running the exit handlers copied from
        // the test process, and WaitUntilReady then sees that the child has ended.
        _exit(127);
      }
    }

    ~DevServerProcess()
    {
      // The test for a positive pid is essential: WaitUntilReady sets -1 once the child has been
      // reaped, and kill with -1 would signal every process the user may signal.
      if (pid_ > 0)
      {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits until the server has really ended, so that its folder can be deleted afterwards
        // and no zombie process is left.
        waitpid(pid_, &status, 0);
      }
    }

    // Stays 0 until WaitUntilReady has found the port in the log, so it is of use only after that
    // call returned true.
    unsigned GetPort() const { return port_; }

    // Waits up to 30 s for the server to name its port and answer; false if it stopped first.
    bool WaitUntilReady()
    {
      // 300 attempts with a pause of 100 ms make up the 30 seconds; time spent in the requests
      // themselves comes on top.
      for (int attempt = 0; attempt < 300; attempt++)
      {
        int status = 0;
        // WNOHANG makes this a mere look at the child. If it has ended, this call has also reaped
        // it, so the pid must not be used again and is cleared.
        if (waitpid(pid_, &status, WNOHANG) == pid_)
        {
          pid_ = -1;
          return false;
        }
        if (port_ == 0)
        {
          port_ = ReadListeningPort();
        }
        // Any HTTP answer counts as ready, whatever its status; only a failed connection or
        // request leads to another attempt.
        if (port_ != 0 && httplib::Client("127.0.0.1", static_cast<int>(port_)).Get("/studies"))
        {
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      return false;
    }

  private:
    fs::path logFile_;
    pid_t pid_ = -1;
    unsigned port_ = 0;

    // The port of the line "KraleDevServer listening on http://127.0.0.1:PORT/ ...", or 0.
    unsigned ReadListeningPort() const
    {
      // The log is opened afresh on each attempt, since the server may have written more in the
      // meantime.
      std::ifstream log(logFile_.string());
      // The slash after the digits is required, so a line that is still being written cannot give
      // a shortened port: a line that so far ends in ":418" does not match, while ":41873/" gives
      // 41873.
      const std::regex listening("KraleDevServer listening on http://[^:/ ]+:([0-9]+)/");
      std::string line;
      std::smatch match;
      while (std::getline(log, line))
      {
        if (std::regex_search(line, match, listening))
        {
          return static_cast<unsigned>(std::stoul(match[1]));
        }
      }
      return 0;
    }
  };

  fs::path GetTestDataFolder()
  {
    const char* overridden = std::getenv("KRALE_TESTDATA_RT");
    return overridden != nullptr ? fs::path(overridden) : fs::path(KRALE_TESTDATA_RT);
  }

  // The studies to run on: every folder of the shared RT test data, and the generated demo study.
  // An empty name stands for "no real data here", so that the absence is reported as a skip.
  std::vector<std::string> ListStudies()
  {
    // The empty name is added before the demo study, so without real data the list is "" and
    // "demo": the absence still shows as a skip while the demo study is tested.
    std::vector<std::string> studies;
    const fs::path root = GetTestDataFolder();
    boost::system::error_code error;
    if (fs::is_directory(root, error))
    {
      for (const fs::directory_entry& entry : fs::directory_iterator(root))
      {
        if (fs::is_directory(entry.path()))
        {
          studies.push_back(entry.path().filename().string());
        }
      }
      std::sort(studies.begin(), studies.end());
    }
    if (studies.empty())
    {
      studies.push_back("");
    }
#ifdef KRALE_DEMO_GENERATOR
    studies.push_back("demo");
#endif
    return studies;
  }

  std::string NameOfStudy(const ::testing::TestParamInfo<std::string>& info)
  {
    if (info.param.empty())
    {
      // googletest does not accept an empty parameter name.
      return "MissingTestData";
    }
    // Other characters than letters and digits become underscores, as googletest demands; folder
    // names must remain distinct after that.
    std::string name;
    for (char c : info.param)
    {
      name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    }
    return name;
  }
} // namespace

class RealDataServerTest : public ::testing::TestWithParam<std::string>
{
protected:
  fs::path temporary_;
  fs::path source_;
  // Must outlive `client_`, which talks to it; TearDown therefore resets the client first.
  std::unique_ptr<DevServerProcess> server_;
  std::unique_ptr<httplib::Client> client_;
  // In path order and filled only during SetUp, so pointers handed out by FindModality stay valid
  // for the whole test.
  std::vector<UploadedFile> files_;

  void SetUp() override
  {
    if (GetParam().empty())
    {
      GTEST_SKIP() << "No real RT test data at " << GetTestDataFolder()
                   << " (the shared test data lies beside the repository; set KRALE_TESTDATA_RT to "
                      "another folder of RT studies)";
    }
    // The random part of the name keeps tests that run at the same time out of each other's store
    // and log.
    temporary_ = fs::temp_directory_path() / fs::unique_path("krale-realdata-%%%%-%%%%");
    fs::create_directories(temporary_ / "store");
#ifdef KRALE_DEMO_GENERATOR
    if (GetParam() == "demo")
    {
      source_ = temporary_ / "demo";
      // The paths are quoted for the shell, and the generator's messages are dropped, so its exit
      // status alone decides whether the demo study is there.
      const std::string command =
          std::string("'") + KRALE_DEMO_GENERATOR + "' '" + source_.string() + "' 2>/dev/null";
      ASSERT_EQ(0, std::system(command.c_str()));
    }
    else
#endif
    {
      source_ = GetTestDataFolder() / GetParam();
      // The list of studies was made when the tests were registered, so the folder may have
      // vanished since.
      if (!fs::is_directory(source_))
      {
        GTEST_SKIP() << "The RT study " << source_ << " is no longer there";
      }
    }

    server_.reset(new DevServerProcess(temporary_ / "store", temporary_ / "server.log"));
    ASSERT_TRUE(server_->WaitUntilReady())
        << "the development server does not start; see " << temporary_ / "server.log";
    client_.reset(new httplib::Client("127.0.0.1", static_cast<int>(server_->GetPort())));
    client_->set_read_timeout(60, 0);
    // A fatal failure in here keeps the test body from running, so the bodies can rely on at least
    // one stored file.
    UploadEveryFile();
  }

  void TearDown() override
  {
    client_.reset();
    server_.reset();
    // TearDown also runs after a skip, when no folder was made and the path is still empty. After
    // a failure the folder is kept, because the messages point to the server log in it.
    if (!temporary_.empty() && !HasFailure())
    {
      fs::remove_all(temporary_);
    }
  }

  void UploadEveryFile()
  {
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(source_))
    {
      paths.push_back(entry.path());
    }
    // Sorted so that the upload order, and with it the file that front() returns, does not depend
    // on the file system.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths)
    {
      UploadedFile file;
      if (!ReadFile(file, path))
      {
        continue; // not DICOM (a README, say)
      }
      std::ifstream stream(path.string(), std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
      // The file's bytes are sent as they are on disk, not as DCMTK would write them again.
      auto answer = client_->Post("/instances", body, "application/dicom");
      ASSERT_TRUE(answer) << path;
      ASSERT_EQ(200, answer->status) << path << ": " << answer->body;
      Json::Value json;
      ASSERT_TRUE(ParseJson(json, answer->body)) << answer->body;
      ASSERT_TRUE(json["ID"].isString()) << answer->body;
      // The store starts empty, so each file must be new to it. Two files with the same instance
      // in one study folder would show up here.
      EXPECT_EQ("Success", json["Status"].asString()) << path;
      file.id = json["ID"].asString();
      files_.push_back(file);
    }
    ASSERT_FALSE(files_.empty()) << "no DICOM file in " << source_;
  }

  // Returns the body and records a failure if the status is not the expected one, so a test can
  // also ask for a 404. It returns a value and so cannot use ASSERT: without an answer it reports
  // the failure and gives an empty string.
  std::string Get(const std::string& uri, const httplib::Headers& headers = {},
                  int expectedStatus = 200)
  {
    auto answer = client_->Get(uri.c_str(), headers);
    if (!answer)
    {
      ADD_FAILURE() << "GET " << uri << ": no answer";
      return "";
    }
    EXPECT_EQ(expectedStatus, answer->status) << "GET " << uri;
    return answer->body;
  }

  // After a failure the caller still receives a JSON value, so checks that follow may fail too;
  // the first message names the route.
  Json::Value GetJson(const std::string& uri)
  {
    Json::Value json;
    const std::string body = Get(uri);
    EXPECT_TRUE(ParseJson(json, body)) << "GET " << uri << " is not JSON";
    return json;
  }

  // Answers every request of the loaders from the server, in the order they were made.
  void AnswerEveryRequest(VelkoraKrale::FakeOracle& oracle)
  {
    while (oracle.GetRunningCount() > 0)
    {
      const auto& command =
          dynamic_cast<const VelkoraKrale::VelkoraRestApiCommand&>(oracle.GetRunning(0));
      if (command.GetMethod() == Velkora::HttpMethod_Post)
      {
        auto answer = client_->Post(command.GetUri().c_str(), command.GetBody(), "text/plain");
        ASSERT_TRUE(answer) << "POST " << command.GetUri();
        oracle.Succeed(0, answer->body);
      }
      else
      {
        oracle.Succeed(0, Get(command.GetUri()));
      }
    }
  }

  // Gives the first file of the modality in path order, or null if the study has none; callers
  // test for null before they use it.
  const UploadedFile* FindModality(const std::string& modality) const
  {
    for (const UploadedFile& file : files_)
    {
      if (file.modality == modality)
      {
        return &file;
      }
    }
    return nullptr;
  }
};

// Sends the first file a second time. The server has to accept it with status 200, say that it is
// already stored and give the same identifier as before.
TEST_P(RealDataServerTest, UploadingAgainReportsTheInstanceAsAlreadyStored)
{
  std::ifstream stream(files_.front().path.string(), std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(stream)),
                         std::istreambuf_iterator<char>());
  auto answer = client_->Post("/instances", body, "application/dicom");
  ASSERT_TRUE(answer);
  ASSERT_EQ(200, answer->status);
  Json::Value json;
  ASSERT_TRUE(ParseJson(json, answer->body));
  EXPECT_EQ("AlreadyStored", json["Status"].asString());
  EXPECT_EQ(files_.front().id, json["ID"].asString());

  auto garbage = client_->Post("/instances", std::string("not a DICOM file"), "application/dicom");
  ASSERT_TRUE(garbage);
  // Bytes that are not DICOM must be answered as the client's error (4xx), not as a failure of the
  // server (5xx).
  EXPECT_GE(garbage->status, 400);
  EXPECT_LT(garbage->status, 500);
}

TEST_P(RealDataServerTest, LookupAndTagsOfEveryInstance)
{
  for (const UploadedFile& file : files_)
  {
    SCOPED_TRACE(file.path.filename().string());
    auto answer = client_->Post("/tools/lookup", file.sopInstanceUid, "text/plain");
    ASSERT_TRUE(answer);
    ASSERT_EQ(200, answer->status);
    Json::Value lookup;
    ASSERT_TRUE(ParseJson(lookup, answer->body));
    ASSERT_TRUE(lookup.isArray());
    // A SOP Instance UID names a single object, so the lookup must give exactly one match, and
    // that match must carry the identifier from the upload.
    ASSERT_EQ(1u, lookup.size());
    EXPECT_EQ("Instance", lookup[0]["Type"].asString());
    EXPECT_EQ(file.id, lookup[0]["ID"].asString());
    EXPECT_TRUE(lookup[0]["Path"].isString());

    for (const std::string& uri : {"/instances/" + file.id + "/tags",
                                   "/instances/" + file.id + "/tags?ignore-length=3006-0050"})
    {
      // Both forms of the route must keep the same structure; the option changes how long values
      // are treated, not the layout of the document.
      const Json::Value tags = GetJson(uri);
      std::vector<std::string> problems;
      CheckFullTags(problems, tags, uri);
      EXPECT_TRUE(problems.empty()) << problems.front();
      EXPECT_EQ(file.sopInstanceUid, tags["0008,0018"]["Value"].asString());
      EXPECT_EQ(file.modality, tags["0008,0060"]["Value"].asString());
    }

    // The file was read before the upload, so this shows that the server reports the transfer
    // syntax of the file it was given.
    EXPECT_EQ(file.transferSyntax, Get("/instances/" + file.id + "/metadata/TransferSyntax"));
  }

  // A UID nobody stored.
  auto unknown = client_->Post("/tools/lookup", std::string("1.2.3.4.5.6.7.8.9"), "text/plain");
  ASSERT_TRUE(unknown);
  Json::Value none;
  ASSERT_TRUE(ParseJson(none, unknown->body));
  // An unknown UID is no error for the lookup route, which answers with an empty array, while an
  // unknown identifier in an instance route gives 404.
  EXPECT_TRUE(none.isArray() && none.empty()) << unknown->body;
  Get("/instances/0000000-no-such-instance/tags", {}, 404);
}

// The viewer reads every tag document into a tag map; its values agree with what DCMTK reads
// from the file, and the image layout with the file's pixel data.
TEST_P(RealDataServerTest, TagsOfEveryInstanceReadIntoATagMap)
{
  using namespace Velkora;
  Logging::Initialize(); // The structure set's image layout is warned about.
  for (const UploadedFile& file : files_)
  {
    SCOPED_TRACE(file.path.filename().string());
    const Json::Value tags = GetJson("/instances/" + file.id + "/tags");
    DicomMap map;
    ASSERT_NO_THROW(map.ReadFromTagsJson(tags, false, false));

    std::string value;
    EXPECT_TRUE(map.LookupString(value, DICOM_TAG_SOP_INSTANCE_UID, false));
    EXPECT_EQ(file.sopInstanceUid, value);
    EXPECT_TRUE(map.LookupString(value, DICOM_TAG_SERIES_INSTANCE_UID, false));
    EXPECT_EQ(file.seriesInstanceUid, value);
    EXPECT_TRUE(map.LookupString(value, DICOM_TAG_MODALITY, false));
    EXPECT_EQ(file.modality, value);
    EXPECT_FALSE(map.HasTag(DICOM_TAG_PIXEL_DATA)) << "binary values stay out of the map";

    DicomMap withSequences;
    // Read once more with the last flag set. This map may hold more than the first but never less.
    withSequences.ReadFromTagsJson(tags, false, true);
    EXPECT_GE(withSequences.GetSize(), map.GetSize());

    if (!file.hasPixels)
    {
      // Files without pixel data have no image layout to compare.
      continue;
    }

    const DicomImageInformation information(map);
    EXPECT_EQ(file.columns, information.GetWidth());
    EXPECT_EQ(file.rows, information.GetHeight());
    EXPECT_EQ(file.frames, information.GetNumberOfFrames());
    EXPECT_EQ(file.bitsAllocated, information.GetBitsAllocated());
    EXPECT_EQ(file.pixelRepresentation != 0, information.IsSigned());
    // Width, height, frames, bytes per value and channels must multiply to the exact size of the
    // pixel data: 512 x 512 with one frame, two bytes and one channel gives 524288 bytes.
    EXPECT_EQ(static_cast<size_t>(file.columns) * file.rows * file.frames *
                  information.GetBytesPerValue() * information.GetChannelCount(),
              file.pixelBytes.size());

    PixelFormat format;
    ASSERT_TRUE(information.ExtractPixelFormat(format, true));
    // 32 bits are tested first and map to the one 32-bit format whatever the sign; for the rest
    // the pixel representation chooses between signed and unsigned 16 bits.
    EXPECT_EQ(file.bitsAllocated == 32   ? PixelFormat_Grayscale32
              : file.pixelRepresentation ? PixelFormat_SignedGrayscale16
                                         : PixelFormat_Grayscale16,
              format);
  }
}

// Walks from the structure set to its ROIs and their contours and checks that each contour arrives
// with all its coordinates and points to an instance that the server has.
TEST_P(RealDataServerTest, StructureSetContoursAreFullWithIgnoreLength)
{
  const UploadedFile* rtstruct = FindModality("RTSTRUCT");
  ASSERT_NE(nullptr, rtstruct);
  const Json::Value tags = GetJson("/instances/" + rtstruct->id + "/tags?ignore-length=3006-0050");
  const Json::Value& roiContours = tags["3006,0039"]["Value"];
  ASSERT_TRUE(roiContours.isArray());
  size_t contours = 0;
  for (const Json::Value& roi : roiContours)
  {
    for (const Json::Value& contour : roi["3006,0040"]["Value"])
    {
      const size_t points = std::stoul(contour["3006,0046"]["Value"].asString());
      // A value that the server left out for its length would come with the type "TooLong" and
      // fail here, before its text is parsed.
      ASSERT_EQ("String", contour["3006,0050"]["Type"].asString());
      // Each point has x, y and z, so a contour of 4 points must carry 12 numbers.
      EXPECT_EQ(3 * points, ParseNumbers(contour["3006,0050"]["Value"].asString()).size());
      const std::string reference =
          contour["3006,0016"]["Value"][0]["0008,1155"]["Value"].asString();
      auto lookup = client_->Post("/tools/lookup", reference, "text/plain");
      ASSERT_TRUE(lookup);
      Json::Value found;
      ASSERT_TRUE(ParseJson(found, lookup->body));
      EXPECT_EQ(1u, found.size()) << "a contour references an instance the server does not have";
      contours++;
    }
  }
  // Without this count an empty ROI sequence would let the test pass with nothing checked.
  EXPECT_GT(contours, 0u);
}

// Builds the expected hierarchy from the uploaded files and then follows the server's links in
// both directions: from the series down to its instances, and up to the study, which must list the
// series again.
TEST_P(RealDataServerTest, SeriesAndStudiesListTheirChildren)
{
  std::map<std::string, std::set<std::string>> instancesBySeries; // by SeriesInstanceUID
  std::map<std::string, std::string> modalityBySeries;
  for (const UploadedFile& file : files_)
  {
    // Sets are compared, so the order in which the server lists the instances does not matter, but
    // a missing or an extra one does.
    instancesBySeries[file.seriesInstanceUid].insert(file.id);
    modalityBySeries[file.seriesInstanceUid] = file.modality;
  }

  for (const auto& series : instancesBySeries)
  {
    auto answer = client_->Post("/tools/lookup", series.first, "text/plain");
    ASSERT_TRUE(answer);
    Json::Value lookup;
    ASSERT_TRUE(ParseJson(lookup, answer->body));
    ASSERT_EQ(1u, lookup.size());
    EXPECT_EQ("Series", lookup[0]["Type"].asString());
    const std::string id = lookup[0]["ID"].asString();

    const Json::Value description = GetJson("/series/" + id);
    EXPECT_EQ(modalityBySeries[series.first], description["MainDicomTags"]["Modality"].asString());
    std::set<std::string> listed;
    for (const Json::Value& instance : description["Instances"])
    {
      listed.insert(instance.asString());
    }
    EXPECT_EQ(series.second, listed);

    const Json::Value study = GetJson("/studies/" + description["ParentStudy"].asString());
    bool found = false;
    for (const Json::Value& child : study["Series"])
    {
      found = found || child.asString() == id;
    }
    EXPECT_TRUE(found) << "the study does not list series " << id;

    // This route answers for the whole series at once, with one member per instance named by its
    // identifier; each member must have the same full tag form as the single route.
    const Json::Value all = GetJson("/series/" + id + "/instances-tags");
    ASSERT_TRUE(all.isObject());
    std::set<std::string> members;
    for (const std::string& member : all.getMemberNames())
    {
      members.insert(member);
      std::vector<std::string> problems;
      CheckFullTags(problems, all[member], member);
      EXPECT_TRUE(problems.empty()) << problems.front();
    }
    EXPECT_EQ(series.second, members);
  }
}

TEST_P(RealDataServerTest, ExactPixelsOfImagesAsPam)
{
  size_t checked = 0;
  for (const UploadedFile& file : files_)
  {
    // The routes used here deliver 16-bit samples, so other depths are passed over; the dose has
    // tests of its own.
    if (!file.hasPixels || file.modality == "RTDOSE" || file.bitsAllocated != 16)
    {
      continue;
    }
    SCOPED_TRACE(file.path.filename().string());
    // The route has to match the sign of the stored values, because the samples are compared bit
    // for bit with the file.
    const std::string route = file.pixelRepresentation == 1 ? "image-int16" : "image-uint16";
    auto answer = client_->Get(("/instances/" + file.id + "/" + route).c_str(),
                               {{"Accept", "image/x-portable-arbitrarymap"}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(200, answer->status);
    EXPECT_EQ("image/x-portable-arbitrarymap", answer->get_header_value("Content-Type"));
    std::map<std::string, std::string> header;
    std::string samples;
    ASSERT_TRUE(ParsePam(header, samples, answer->body));
    EXPECT_EQ(std::to_string(file.columns), header["WIDTH"]);
    EXPECT_EQ(std::to_string(file.rows), header["HEIGHT"]);
    EXPECT_EQ("1", header["DEPTH"]);
    EXPECT_EQ("65535", header["MAXVAL"]);
    // One frame of two-byte samples. This is asserted before the loop, which indexes the file's
    // bytes by the same positions.
    ASSERT_EQ(static_cast<size_t>(file.rows) * file.columns * 2, samples.size());
    // PAM samples are big-endian; they are the stored values, untouched.
    bool same = true;
    for (size_t i = 0; i + 1 < samples.size() && same; i += 2)
    {
      // Compares each sample with its two bytes swapped: a stored -1024 is FC00 in hexadecimal, 00
      // FC in the little-endian file and FC 00 in the PAM. The loop ends at the first difference.
      same = samples[i] == file.pixelBytes[i + 1] && samples[i + 1] == file.pixelBytes[i];
    }
    EXPECT_TRUE(same) << "the PAM's samples differ from the file's pixel data";

    auto preview = client_->Get(("/instances/" + file.id + "/preview").c_str());
    ASSERT_TRUE(preview);
    EXPECT_EQ(200, preview->status);
    const std::string type = preview->get_header_value("Content-Type");
    EXPECT_TRUE(type == "image/png" || type == "image/jpeg") << type;
    checked++;
  }
  // Fails for a study in which no image met the conditions above, as nothing would have been
  // compared.
  EXPECT_GT(checked, 0u);
}

TEST_P(RealDataServerTest, WebViewerJpegOfEveryImageDecodes)
{
  size_t checked = 0;
  for (const UploadedFile& file : files_)
  {
    if (!file.hasPixels || file.modality == "RTDOSE")
    {
      continue;
    }
    SCOPED_TRACE(file.path.filename().string());
    for (unsigned quality : {50u, 90u})
    {
      // The quality, the instance and the frame are all packed into the last part of the path, as
      // in "jpeg90-", the identifier and "_0" for the first frame.
      const Json::Value answer =
          GetJson("/web-viewer/instances/jpeg" + std::to_string(quality) + "-" + file.id + "_0");
      const Json::Value& image = answer["Velkora"];
      ASSERT_TRUE(image.isObject());
      ASSERT_TRUE(image["PixelData"].isString());
      ASSERT_TRUE(image["Stretched"].isBool());
      EXPECT_EQ("Jpeg", image["Compression"].asString());
      // The two limits are required only if the image says that its values were stretched.
      if (image["Stretched"].asBool())
      {
        EXPECT_TRUE(image["StretchLow"].isInt() && image["StretchHigh"].isInt());
        EXPECT_LE(image["StretchLow"].asInt(), image["StretchHigh"].asInt());
      }
      unsigned width = 0, height = 0, components = 0;
      // The picture travels as Base64 text inside the JSON, so it is turned back into bytes before
      // libjpeg sees it. Text that is not Base64 throws and fails the test.
      ASSERT_TRUE(
          DecodeJpeg(width, height, components, DecodeBase64(image["PixelData"].asString())));
      EXPECT_EQ(file.columns, width);
      EXPECT_EQ(file.rows, height);
      // A single component: the JPEG is grayscale, not colour.
      EXPECT_EQ(1u, components);
    }
    checked++;
  }
  EXPECT_GT(checked, 0u);
}

TEST_P(RealDataServerTest, DoseOffsetsAndRawFrames)
{
  const UploadedFile* dose = FindModality("RTDOSE");
  ASSERT_NE(nullptr, dose);
  // The content route gives the element's bare text, which parses to the same numbers as the text
  // DCMTK read. Comparing numbers leaves room for padding spaces.
  const std::vector<double> offsets =
      ParseNumbers(Get("/instances/" + dose->id + "/content/3004,000c"));
  EXPECT_EQ(ParseNumbers(dose->gridFrameOffsets), offsets);
  EXPECT_EQ(dose->frames, offsets.size());

  // The viewer takes the offsets only when the frame increment pointer names them, compared in
  // upper case with "3004,000C".
  const Json::Value tags = GetJson("/instances/" + dose->id + "/tags");
  EXPECT_EQ("String", tags["0028,0009"]["Type"].asString());
  EXPECT_EQ("3004,000c", tags["0028,0009"]["Value"].asString());
  EXPECT_EQ("3004,000c", Get("/instances/" + dose->id + "/content/0028,0009"));

  const std::string raw = Get("/instances/" + dose->id + "/content/7fe0,0010/0");
  // All frames come in one answer: 80 rows, 100 columns, 50 frames and 32 bits would make 1600000
  // bytes.
  const size_t expected =
      static_cast<size_t>(dose->rows) * dose->columns * dose->frames * (dose->bitsAllocated / 8);
  ASSERT_EQ(expected, raw.size());
  // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of binary data as
  // EXPECT_EQ would.
  EXPECT_TRUE(raw == dose->pixelBytes.substr(0, expected))
      << "the raw frames differ from the file's pixel data";
}

// The dose's parameters, read as the dose loader reads them (its tags, then its offsets put into
// the tag map), agree with what DCMTK reads from the file.
TEST_P(RealDataServerTest, DoseParametersAgreeWithDcmtk)
{
  const UploadedFile* dose = FindModality("RTDOSE");
  ASSERT_NE(nullptr, dose);
  Velkora::Logging::Initialize();

  Velkora::DicomMap map;
  map.ReadFromTagsJson(GetJson("/instances/" + dose->id + "/tags"), false, false);
  std::string offsets = Get("/instances/" + dose->id + "/content/3004,000c");
  // The offsets have to be in the map before the parameters are built from it, since the
  // constructor is given nothing else to read them from.
  map.SetValue(Velkora::DICOM_TAG_GRID_FRAME_OFFSET_VECTOR, Velkora::Toolbox::StripSpaces(offsets),
               false);
  const VelkoraKrale::DicomInstanceParameters parameters(map);

  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(dose->path.string().c_str()).good());
  DcmDataset& dataset = *file.getDataset();
  // Reads one component straight from the file. A missing element is recorded as a failure and
  // gives 0, so the comparison that follows still runs.
  auto getDouble = [&](const DcmTagKey& tag, unsigned long index)
  {
    Float64 value = 0;
    EXPECT_TRUE(dataset.findAndGetFloat64(tag, value, index).good()) << tag;
    return value;
  };

  EXPECT_EQ(VelkoraKrale::SopClassKind_RTDose, parameters.GetSopClass());
  EXPECT_EQ(dose->sopInstanceUid, parameters.GetSopInstanceUid());
  EXPECT_EQ(dose->columns, parameters.GetWidth());
  EXPECT_EQ(dose->rows, parameters.GetHeight());
  EXPECT_EQ(dose->frames, parameters.GetNumberOfFrames());
  // X is the second stored spacing and Y the first, because DICOM puts the spacing between rows in
  // front.
  EXPECT_EQ(getDouble(DCM_PixelSpacing, 1), parameters.GetPixelSpacingX());
  EXPECT_EQ(getDouble(DCM_PixelSpacing, 0), parameters.GetPixelSpacingY());
  EXPECT_EQ(getDouble(DCM_DoseGridScaling, 0), parameters.GetDoseGridScaling());
  EXPECT_FALSE(parameters.HasRescale());
  EXPECT_EQ(GetString(dataset, DCM_DoseUnits), parameters.GetDoseUnits());
  EXPECT_EQ(GetString(dataset, DCM_FrameOfReferenceUID), parameters.GetFrameOfReferenceUid());
  EXPECT_EQ(dose->bitsAllocated == 32 ? Velkora::PixelFormat_Grayscale32
                                      : Velkora::PixelFormat_Grayscale16,
            parameters.GetExpectedPixelFormat());

  const VelkoraKrale::PlaneGeometry& plane = parameters.GetGeometry();
  ASSERT_TRUE(plane.IsValid());
  for (unsigned long i = 0; i < 3; i++)
  {
    EXPECT_EQ(getDouble(DCM_ImagePositionPatient, i), plane.GetOrigin()[i]);
    EXPECT_EQ(getDouble(DCM_ImageOrientationPatient, i), plane.GetAxisX()[i]);
    // The six orientation values hold the row direction first, then the column direction, so the
    // second axis begins at index 3.
    EXPECT_EQ(getDouble(DCM_ImageOrientationPatient, i + 3), plane.GetAxisY()[i]);
  }

  const std::vector<double> expectedOffsets = ParseNumbers(dose->gridFrameOffsets);
  ASSERT_EQ(expectedOffsets.size(), parameters.GetFrameOffsets().GetSize());
  for (size_t i = 0; i < expectedOffsets.size(); i++)
  {
    EXPECT_EQ(expectedOffsets[i], parameters.GetFrameOffsets()[i]) << i;
  }

  double spacing = 0;
  ASSERT_TRUE(parameters.ComputeFrameOffsetsSpacing(spacing));
  // Needs at least two frames. Offsets of 0, -3 and -6 give a spacing of 3, which carries no sign,
  // and are reported as reversed by the next check.
  EXPECT_NEAR(std::abs(expectedOffsets[1] - expectedOffsets[0]), spacing, 1e-9);
  EXPECT_EQ(expectedOffsets[0] > expectedOffsets[1], parameters.IsReversedFrameOffsets());
  const double lowest = *std::min_element(expectedOffsets.begin(), expectedOffsets.end());
  // With the origin at z = 10, a normal of (0,0,1) and offsets of 0, -3 and -6, the lowest frame
  // lies at 10 - 6 = 4.
  EXPECT_NEAR(plane.GetOrigin()[2] + lowest * plane.GetNormal()[2],
              parameters.GetPlaneOfLowestFrame().GetOrigin()[2], 1e-9);

  // The first stored value in gray, as a texture of the dose shows it.
  ASSERT_GE(dose->pixelBytes.size(), 4u);
  Velkora::Image frame(Velkora::PixelFormat_Grayscale32, 1, 1);
  uint32_t stored = 0;
  // Goes from the fourth byte down to the first because the file is little-endian: the bytes 10 27
  // 00 00 in hexadecimal give 2710, which is 10000. The cast to uint8_t keeps a negative char from
  // filling the upper bits.
  for (int i = 3; i >= 0; i--)
  {
    stored = (stored << 8) | static_cast<uint8_t>(dose->pixelBytes[i]);
  }
  *static_cast<uint32_t*>(frame.GetRow(0)) = stored;
  if (dose->bitsAllocated == 32)
  {
    // The one-pixel frame was made as 32-bit grayscale, so the conversion is tried only for a dose
    // stored that way. A stored 10000 with a scaling of 0.0001 must come out as 1.
    const std::unique_ptr<Velkora::Image> gray = parameters.ConvertToFloat(frame);
    EXPECT_FLOAT_EQ(
        static_cast<float>(static_cast<float>(stored) * getDouble(DCM_DoseGridScaling, 0)),
        *static_cast<const float*>(gray->GetConstRow(0)));
  }
}

// The dose loader, its requests answered by the development server, builds the volume that
// DCMTK reads from the file: grid, spacing, origin and dose values.
TEST_P(RealDataServerTest, DoseLoaderBuildsTheFilesVolume)
{
  const UploadedFile* dose = FindModality("RTDOSE");
  ASSERT_NE(nullptr, dose);
  Velkora::Logging::Initialize();

  VelkoraKrale::TestLoadersContext context;
  // Shared with the loader, which fills it; the test reads the result from the same object
  // afterwards.
  auto volume = std::make_shared<VelkoraKrale::DicomVolumeImage>();
  auto loader = VelkoraKrale::VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
  loader->LoadInstance(dose->id);

  // Every request to the server, in the order the loader made them.
  VelkoraKrale::FakeOracle& oracle = context.GetOracle();
  // Answering a request can make the loader issue further ones, so the loop asks for the count
  // again each time and ends when nothing is left to answer.
  while (oracle.GetRunningCount() > 0)
  {
    // The cast to a reference throws if the loader issues another kind of command, which fails the
    // test.
    const auto& command =
        dynamic_cast<const VelkoraKrale::VelkoraRestApiCommand&>(oracle.GetRunning(0));
    // Copied, so that nothing here depends on the command once Succeed has dealt with it.
    const std::string uri = command.GetUri();
    oracle.Succeed(0, Get(uri));
  }
  // Checked before anything is read from the volume, because the loop above also ends if the
  // loader gives up early.
  ASSERT_TRUE(loader->IsPixelDataLoaded());

  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(dose->path.string().c_str()).good());
  DcmDataset& dataset = *file.getDataset();
  auto getDouble = [&](const DcmTagKey& tag, unsigned long index)
  {
    Float64 value = 0;
    EXPECT_TRUE(dataset.findAndGetFloat64(tag, value, index).good()) << tag;
    return value;
  };

  const VelkoraKrale::VolumeImageGeometry& geometry = volume->GetGeometry();
  EXPECT_EQ(dose->columns, geometry.GetWidth());
  EXPECT_EQ(dose->rows, geometry.GetHeight());
  EXPECT_EQ(dose->frames, geometry.GetDepth());
  const std::vector<double> offsets = ParseNumbers(dose->gridFrameOffsets);
  const VelkoraKrale::Vector voxel = geometry.GetVoxelSize(VelkoraKrale::ProjectionAxis_Axial);
  EXPECT_DOUBLE_EQ(getDouble(DCM_PixelSpacing, 1), voxel[0]);
  EXPECT_DOUBLE_EQ(getDouble(DCM_PixelSpacing, 0), voxel[1]);
  // The voxel depth has no sign, so falling offsets give the same value as rising ones. At least
  // two frames are needed.
  EXPECT_NEAR(std::abs(offsets[1] - offsets[0]), voxel[2], 1e-9);

  // The lowest frame's position: the file's position moved along the normal.
  const double lowest = *std::min_element(offsets.begin(), offsets.end()) - offsets[0];
  const VelkoraKrale::PlaneGeometry& axial = geometry.GetAxialPlane();
  for (unsigned long i = 0; i < 3; i++)
  {
    EXPECT_NEAR(getDouble(DCM_ImagePositionPatient, i) + lowest * axial.GetNormal()[i],
                axial.GetOrigin()[i], 1e-9);
  }

  // The largest stored value, and the dose it stands for.
  ASSERT_EQ(32u, dose->bitsAllocated);
  uint32_t largest = 0;
  for (size_t i = 0; i + 3 < dose->pixelBytes.size(); i += 4)
  {
    uint32_t value = 0;
    // memcpy reads the value without any demand on alignment. It takes the bytes in the machine's
    // own order, which matches the file on a little-endian machine.
    std::memcpy(&value, dose->pixelBytes.data() + i, 4);
    largest = std::max(largest, value);
  }
  // The raw maximum is in stored units, before the dose grid scaling is applied.
  EXPECT_EQ(static_cast<float>(largest), loader->GetDistributionRawMax());
  const double scaling = getDouble(DCM_DoseGridScaling, 0);
  EXPECT_EQ(scaling, volume->GetDicomParameters().GetDoseGridScaling());
  EXPECT_LE(loader->GetComputedDistributionMax(), loader->GetDistributionRawMax());

  // The first frame of the file is the slice at its offset.
  const unsigned int firstSlice = offsets[0] > offsets[1] ? dose->frames - 1 : 0;
  Velkora::ImageAccessor slice;
  volume->GetPixelData().GetAxialSliceAccessor(slice, firstSlice);
  // Compares the first row of that slice, four bytes per column, with the first bytes of the pixel
  // data.
  EXPECT_EQ(0, std::memcmp(slice.GetConstRow(0), dose->pixelBytes.data(), dose->columns * 4));
  // Zero is a valid start, since the stored values are read as unsigned and a dose scaling is
  // positive.
  float maxGray = 0;
  for (unsigned int z = 0; z < geometry.GetDepth(); z++)
  {
    volume->GetPixelData().GetAxialSliceAccessor(slice, z);
    std::unique_ptr<Velkora::Image> gray = volume->GetDicomParameters().ConvertToFloat(slice);
    float minValue, maxValue;
    Velkora::GetMinMaxFloatValue(minValue, maxValue, *gray);
    maxGray = std::max(maxGray, maxValue);
  }
  // The largest converted value over all slices must be the largest stored value times the
  // scaling: 50000 with 0.001 gives 50. The comparison allows for float rounding.
  EXPECT_FLOAT_EQ(static_cast<float>(largest * scaling), maxGray);
}

namespace
{
  // What a structure of a study must read: volume (cc), Dmin, Dmean, Dmax, D99, D95, D5, D1
  // (Gy). The sphere's values are those of the benchmark's publication (Nelms et al., Med. Phys.
  // 42(8), 2015); the cone's are its closed form: 12 mm base radius and 24 mm height, apex down,
  // axis 0.5 mm right and 6.5 mm anterior of the dose's 10 Gy plane, in 1 Gy/mm along y.
  struct ExpectedDvh
  {
    const char* study;
    const char* structure;
    double values[8];
  };

  const ExpectedDvh ExpectedDvhs[] = {
      {"nelms-dvh-3mm", "Sphere_30_0", {7.238, 4.00, 16.00, 28.00, 5.41, 7.245, 24.75, 26.585}},
      {"nelms-dvh-1mm", "Cone_10_X05Z05", {3.619, 4.5, 16.5, 28.5, 6.711, 8.796, 24.204, 26.289}},
  };

  // Volume 2 %, Dmin 3 %, Dmean 1 %, Dmax 3 %, D99, D95, D5, D1 2 %.
  const double DvhTolerances[8] = {0.02, 0.03, 0.01, 0.03, 0.02, 0.02, 0.02, 0.02};
} // namespace

// The dose-volume histograms of every structure of the study, from the dose and the structure
// set as the loaders read them from the server: the benchmark phantoms against their analytical
// values, every study against the order its doses must keep.
TEST_P(RealDataServerTest, DoseVolumeHistogramsOfEveryStructure)
{
  const UploadedFile* dose = FindModality("RTDOSE");
  const UploadedFile* structures = FindModality("RTSTRUCT");
  ASSERT_NE(nullptr, dose);
  ASSERT_NE(nullptr, structures);
  Velkora::Logging::Initialize();
  Velkora::Logging::EnableInfoLevel(false);

  VelkoraKrale::TestLoadersContext context;
  auto volume = std::make_shared<VelkoraKrale::DicomVolumeImage>();
  auto doseLoader =
      VelkoraKrale::VelkoraMultiframeVolumeLoader::CreateLoader(context, volume, 0.0005f);
  doseLoader->LoadInstance(dose->id);
  auto structuresLoader = VelkoraKrale::DicomStructureSetLoader::Create(context);
  structuresLoader->LoadInstance(structures->id, {"*"});
  AnswerEveryRequest(context.GetOracle());
  ASSERT_TRUE(doseLoader->IsPixelDataLoaded());
  ASSERT_TRUE(structuresLoader->AreStructuresReady());

  const VelkoraKrale::DicomStructureSet& set = structuresLoader->GetContent();
  auto grid = std::make_shared<VelkoraKrale::DoseGrid>(*volume);
  VelkoraKrale::DoseVolumeHistograms histograms(set, grid);
  while (!histograms.IsDone())
  {
    histograms.Step();
  }

  // One histogram per structure with closed planar contours.
  size_t contoured = 0;
  for (size_t i = 0; i < set.GetStructuresCount(); i++)
  {
    for (const VelkoraKrale::ContourPolygon& polygon : set.GetStructure(i).polygons)
    {
      if (polygon.GetPointCount() >= 3)
      {
        contoured++;
        break;
      }
    }
  }
  EXPECT_EQ(contoured, histograms.GetCount());
  ASSERT_GT(histograms.GetCount(), 0u);

  for (size_t i = 0; i < histograms.GetCount(); i++)
  {
    const VelkoraKrale::DoseVolumeHistogram& h = histograms.GetHistogram(i);
    const std::string& name = histograms.GetName(i);
    EXPECT_GT(h.GetVolume(), 0) << name;
    EXPECT_LE(h.GetMinimumDose(), h.GetMeanDose()) << name;
    EXPECT_LE(h.GetMeanDose(), h.GetMaximumDose()) << name;
    EXPECT_LE(h.GetMaximumDose(), grid->GetMaximum() * (1 + 1e-6)) << name;
    EXPECT_LE(h.GetDoseCovering(99), h.GetDoseCovering(95)) << name;
    EXPECT_LE(h.GetDoseCovering(95), h.GetDoseCovering(5)) << name;
    EXPECT_LE(h.GetDoseCovering(5), h.GetDoseCovering(1)) << name;

    for (const ExpectedDvh& expected : ExpectedDvhs)
    {
      if (GetParam() != expected.study || name != expected.structure)
      {
        continue;
      }
      const double actual[8] = {h.GetVolume() / 1000.0, h.GetMinimumDose(),
                                h.GetMeanDose(),        h.GetMaximumDose(),
                                h.GetDoseCovering(99),  h.GetDoseCovering(95),
                                h.GetDoseCovering(5),   h.GetDoseCovering(1)};
      const char* labels[8] = {"volume", "Dmin", "Dmean", "Dmax", "D99", "D95", "D5", "D1"};
      for (size_t m = 0; m < 8; m++)
      {
        EXPECT_NEAR(expected.values[m], actual[m], DvhTolerances[m] * expected.values[m])
            << name << " " << labels[m];
        std::cout << "DVH " << GetParam() << " " << name << " " << labels[m] << " "
                  << expected.values[m] << " " << actual[m] << std::endl;
      }
    }
  }
}

// Each study is combined with each test of the fixture, so a server is started and the study
// uploaded anew for every such pair.
INSTANTIATE_TEST_SUITE_P(Studies, RealDataServerTest, ::testing::ValuesIn(ListStudies()),
                         NameOfStudy);
