// Tests of the multipart reader: bodies cut at every position, malformed bodies, header values.
#include "Http/MultipartStreamReader.h"

#include "Core/VelkoraException.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  struct Part
  {
    HttpToolbox::Arguments headers;
    std::string body;

    bool operator==(const Part& other) const
    {
      return headers == other.headers && body == other.body;
    }
  };

  std::ostream& operator<<(std::ostream& out, const Part& part)
  {
    out << "{";
    for (const auto& header : part.headers)
    {
      out << header.first << ": " << header.second << "; ";
    }
    return out << "[" << part.body << "]}";
  }

  class Collector : public MultipartStreamReader::IHandler
  {
  public:
    std::vector<Part> parts_;

    void HandlePart(const HttpToolbox::Arguments& headers, const void* part, size_t size) override
    {
      parts_.push_back(Part{headers, std::string(reinterpret_cast<const char*>(part), size)});
    }
  };

  // What a reader made of a body: its parts, whether it saw the end, the code it raised.
  struct Outcome
  {
    std::vector<Part> parts;
    bool done;
    ErrorCode code;

    bool operator==(const Outcome& other) const
    {
      return parts == other.parts && done == other.done && code == other.code;
    }
  };

  std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
  {
    out << "done=" << outcome.done << " code=" << outcome.code << " parts:";
    for (const Part& part : outcome.parts)
    {
      out << " " << part;
    }
    return out;
  }

  // Feeds `body` cut at the given positions (ascending), then closes the stream.
  Outcome Read(const std::string& body, const std::vector<size_t>& cuts, size_t blockSize)
  {
    Collector collector;
    MultipartStreamReader reader("B");
    reader.SetHandler(collector);
    reader.SetBlockSize(blockSize);
    const ErrorCode code = GetRaisedCode(
        [&]
        {
          size_t start = 0;
          for (size_t cut : cuts)
          {
            reader.AddChunk(body.substr(start, cut - start));
            start = cut;
          }
          reader.AddChunk(body.substr(start));
          reader.CloseStream();
        });
    return Outcome{collector.parts_, reader.IsDone(), code};
  }

  struct BodyCase
  {
    const char* name;
    std::string body;
    Outcome expected;
  };

  const std::string kHugeLength = std::to_string(std::numeric_limits<int64_t>::max());

  std::vector<BodyCase> GetBodyCases()
  {
    const Part xyz{{{"content-type", "a"}}, "xyz"};
    return {
        {"one part",
         "--B\r\nContent-Type: a\r\n\r\nxyz\r\n--B--",
         {{xyz}, true, ErrorCode_Success}},
        {"preamble and epilogue",
         "junk -B-\r\n--B\r\nContent-Type: a\r\n\r\nxyz\r\n--B--\r\nepilogue --B\r\nx",
         {{xyz}, true, ErrorCode_Success}},
        {"empty part", "--B\r\n\r\n\r\n--B--", {{Part{{}, ""}}, true, ErrorCode_Success}},
        {"headers",
         "--B\r\n X-One :  1 \r\nno colon\r\nx-one: 2\r\nA:b:c\r\n\r\nbody\r\n"
         "--B\r\nContent-Length: 0\r\n\r\n\r\n--B--",
         {{Part{{{"x-one", "2"}, {"a", "b:c"}}, "body"}, Part{{{"content-length", "0"}}, ""}},
          true,
          ErrorCode_Success}},
        {"known length holds a boundary",
         "--B\r\nContent-Length: 10\r\n\r\nab\r\n--B--x\r\n--B\r\n\r\nz\r\n--B--",
         {{Part{{{"content-length", "10"}}, "ab\r\n--B--x"}, Part{{}, "z"}},
          true,
          ErrorCode_Success}},
        {"length with sign",
         "--B\r\nContent-Length: +1\r\n\r\nq\r\n--B--",
         {{Part{{{"content-length", "+1"}}, "q"}}, true, ErrorCode_Success}},
        {"minus zero",
         "--B\r\nContent-Length: -0\r\n\r\n\r\n--B--",
         {{Part{{{"content-length", "-0"}}, ""}}, true, ErrorCode_Success}},
        {"no final boundary",
         "--B\r\n\r\nxyz\r\n--B\r\n\r\nuvw",
         {{Part{{}, "xyz"}}, false, ErrorCode_Success}},
        {"cut in a boundary",
         "--B\r\n\r\nxyz\r\n--B-",
         {{Part{{}, "xyz"}}, false, ErrorCode_Success}},
        {"no boundary at all", "just text", {{}, false, ErrorCode_Success}},
        {"empty body", "", {{}, false, ErrorCode_Success}},
        {"huge length",
         "--B\r\nContent-Length: " + kHugeLength + "\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_Success}},
        {"length beyond a signed 64-bit value",
         "--B\r\nContent-Length: 9223372036854775808\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"negative length",
         "--B\r\nContent-Length: -5\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"unreadable length",
         "--B\r\nContent-Length: 1x\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"length in hexadecimal",
         "--B\r\nContent-Length: 0x3\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"length with spaces inside",
         "--B\r\nContent-Length: 1 2\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"empty length",
         "--B\r\nContent-Length:\r\n\r\nabc\r\n--B--",
         {{}, false, ErrorCode_ParameterOutOfRange}},
        {"no endline",
         "--B\r\ncontent-length: 5\r\n\r\nabcdexx--B--",
         {{}, false, ErrorCode_NetworkProtocol}},
        {"garbage after a known length",
         "--B\r\n\r\nok\r\n--B\r\nContent-Length: 1\r\n\r\nx\r\nzz--B--",
         {{Part{{}, "ok"}, Part{{{"content-length", "1"}}, "x"}},
          false,
          ErrorCode_NetworkProtocol}},
        {"garbage after a boundary",
         "--B\r\n\r\nok\r\n--Bx\r\n\r\n\r\n--B--",
         {{Part{{}, "ok"}}, false, ErrorCode_NetworkProtocol}},
        {"boundary at the body start", "--B\r\n\r\n--B--", {{}, false, ErrorCode_NetworkProtocol}},
        {"boundary one byte after the body start",
         "--B\r\n\r\nx--B--",
         {{}, false, ErrorCode_NetworkProtocol}},
    };
  }
} // namespace

TEST(MultipartStreamReader, WholeBodies)
{
  for (const BodyCase& c : GetBodyCases())
  {
    EXPECT_EQ(c.expected, Read(c.body, {}, 10 * 1024 * 1024)) << c.name;
  }
}

TEST(MultipartStreamReader, ResultDoesNotDependOnTheCuts)
{
  for (const BodyCase& c : GetBodyCases())
  {
    const size_t n = c.body.size();
    for (size_t blockSize : {size_t(1), size_t(5), size_t(1) << 20})
    {
      std::vector<size_t> everyByte;
      for (size_t i = 1; i < n; i++)
      {
        everyByte.push_back(i);
      }
      ASSERT_EQ(c.expected, Read(c.body, everyByte, blockSize)) << c.name;
      for (size_t i = 0; i <= n; i++)
      {
        for (size_t j = i; j <= n; j++)
        {
          ASSERT_EQ(c.expected, Read(c.body, {i, j}, blockSize))
              << c.name << ", cut at " << i << " and " << j << ", block " << blockSize;
        }
      }
    }
  }
}

TEST(MultipartStreamReader, PartsComeAsSoonAsTheyAreWhole)
{
  Collector collector;
  MultipartStreamReader reader("B");
  reader.SetHandler(collector);
  reader.AddChunk(std::string("--B\r\n\r\nfirst\r\n--B\r\n\r\nsec"));
  EXPECT_EQ(1u, collector.parts_.size());
  reader.AddChunk(std::string("ond\r\n--B--")); // the boundary that ends it has come
  ASSERT_EQ(2u, collector.parts_.size());
  EXPECT_EQ("second", collector.parts_[1].body);
  EXPECT_TRUE(reader.IsDone());

  reader.AddChunk(std::string("--B\r\n\r\nignored\r\n--B--"));
  reader.CloseStream();
  EXPECT_EQ(2u, collector.parts_.size());
}

TEST(MultipartStreamReader, DataBeforeTheHandlerIsKept)
{
  Collector collector;
  MultipartStreamReader reader("B");
  reader.AddChunk(std::string("--B\r\n\r\nearly\r\n"));
  reader.CloseStream();
  EXPECT_FALSE(reader.IsDone());
  reader.SetHandler(collector);
  reader.AddChunk(std::string("--B--"));
  reader.CloseStream();
  ASSERT_EQ(1u, collector.parts_.size());
  EXPECT_EQ("early", collector.parts_[0].body);
  EXPECT_TRUE(reader.IsDone());
}

TEST(MultipartStreamReader, BlockSize)
{
  MultipartStreamReader reader("B");
  EXPECT_EQ(10u * 1024 * 1024, reader.GetBlockSize());
  reader.SetBlockSize(7);
  EXPECT_EQ(7u, reader.GetBlockSize());
  EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { reader.SetBlockSize(0); }));
}

TEST(MultipartStreamReader, ParseMultipartContentType)
{
  struct Case
  {
    const char* header;
    bool result;
    const char* type;
    const char* subType;
    const char* boundary;
  };
  const Case cases[] = {
      {"multipart/related; type=Application/DICOM; boundary=XYZ", true, "multipart/related",
       "application/dicom", "XYZ"},
      {"Multipart/Related; TYPE=\"application/dicom\"; Boundary=\"X Y\"", true, "multipart/related",
       "application/dicom", "X Y"},
      {"multipart/related; type=application/dicom", false, "multipart/related", "application/dicom",
       ""},
      {"multipart/mixed; boundary=\"----=_Part_1\"", true, "multipart/mixed", "", "----=_Part_1"},
      // A quoted value may hold the separators and escaped quotes.
      {"multipart/related; boundary=\"a;b=c\"; type=\"application/dicom\"", true,
       "multipart/related", "application/dicom", "a;b=c"},
      {"multipart/mixed; boundary=\"x\\\"y\"", true, "multipart/mixed", "", "x\"y"},
      {"multipart/mixed; boundary=a; boundary=", false, "multipart/mixed", "", ""},
      {"multipart/mixed; boundary=\"\"", false, "multipart/mixed", "", ""},
      {"multipart/mixed; boundary", false, "multipart/mixed", "", ""},
      {" ; boundary=a", false, "", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases)
  {
    std::string type;
    std::string subType = "stale";
    std::string boundary = "stale";
    EXPECT_EQ(c.result,
              MultipartStreamReader::ParseMultipartContentType(type, subType, boundary, c.header))
        << c.header;
    if (c.type[0] != '\0')
    {
      EXPECT_EQ(c.type, type) << c.header;
      EXPECT_EQ(c.subType, subType) << c.header;
      EXPECT_EQ(c.boundary, boundary) << c.header;
    }
  }
}

using MultipartHeaderArguments = TestSupport::LogCaptureTest;

TEST_F(MultipartHeaderArguments, Table)
{
  struct Case
  {
    const char* header;
    bool result;
    const char* main;
    HttpToolbox::Arguments arguments;
  };
  const Case cases[] = {
      {"Form-Data; Name=\"a\"; filename=\"x=y.txt\"; flag; =v",
       true,
       "form-data",
       {{"name", "a"}, {"filename", "x=y.txt"}, {"flag", ""}}},
      {"form-data; name=\"f\"; filename=\"a;b=c.txt\"",
       true,
       "form-data",
       {{"name", "f"}, {"filename", "a;b=c.txt"}}},
      {"attachment", true, "attachment", {}},
      {"", false, "", {}},
      {" ; name=a", false, "", {}},
  };
  for (const Case& c : cases)
  {
    std::string main;
    HttpToolbox::Arguments arguments = {{"stale", ""}};
    EXPECT_EQ(c.result, MultipartStreamReader::ParseHeaderArguments(main, arguments, c.header))
        << c.header;
    if (c.result)
    {
      EXPECT_EQ(c.main, main);
      EXPECT_EQ(c.arguments, arguments);
    }
  }
  EXPECT_TRUE(NothingWritten());

  std::string main;
  HttpToolbox::Arguments arguments;
  EXPECT_FALSE(
      MultipartStreamReader::ParseHeaderArguments(main, arguments, "form-data; name=a; NAME=b"));
  EXPECT_NE(std::string::npos, error_.str().find("The same argument was provided twice in an HTTP "
                                                 "header: \"name\" in \"form-data; name=a; "
                                                 "NAME=b\""))
      << error_.str();
}

TEST(MultipartStreamReader, GetMainContentType)
{
  std::string type = "stale";
  EXPECT_TRUE(MultipartStreamReader::GetMainContentType(type, {{"content-type", "a/b; x=y"}}));
  EXPECT_EQ("a/b; x=y", type);
  EXPECT_FALSE(MultipartStreamReader::GetMainContentType(type, {{"Content-Type", "a/b"}}));
}
