// Tests of the logging facility in stand-alone mode: levels, categories, line prefix, streams,
// log files and concurrent writers.
#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"
#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velkora;
using namespace Velkora::Logging;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // The clock the logger reads. std::time may lag it by a scheduler tick: glibc reads a coarse
  // clock for it, so a line logged just after a second began would seem to come from the future.
  std::time_t Now()
  {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  }

  const char* const FINALIZED_TEXT =
      "ERROR: Trying to log a message after the finalization of the logging engine\n";

  // "<letter>MMDD HH:MM:SS.uuuuuu <file>:<line>] "
  const std::string PREFIX_PATTERN = "[EWIT]\\d{4} \\d{2}:\\d{2}:\\d{2}\\.\\d{6} [^ :]+:\\d+\\] ";

  // Whether `line` is one whole log line of one of the `letters` ending with `tail` (a regular
  // expression).
  bool IsLogLine(const std::string& line, const std::string& letters, const std::string& tail)
  {
    const std::regex pattern("^[" + letters + "]" + PREFIX_PATTERN.substr(6) + tail + "$");
    return std::regex_match(line, pattern);
  }

  std::vector<std::string> SplitLines(const std::string& text)
  {
    std::vector<std::string> lines;
    std::istringstream input(text);
    std::string line;
    while (std::getline(input, line))
    {
      lines.push_back(line);
    }
    return lines;
  }

  std::string EscapeRegex(const std::string& text)
  {
    return std::regex_replace(text, std::regex("[.^$|()\\[\\]*+?{}\\\\]"), "\\$&");
  }

  std::string ReadFile(const boost::filesystem::path& path)
  {
    std::ifstream file(path.string());
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
  }

  std::string GetExecutableStem()
  {
    return boost::filesystem::read_symlink("/proc/self/exe").stem().string();
  }

  // Counts how often a message operand is evaluated and how often it is formatted.
  struct Probe
  {
    static int evaluations_;
    static int insertions_;
  };
  int Probe::evaluations_ = 0;
  int Probe::insertions_ = 0;

  Probe MakeProbe()
  {
    Probe::evaluations_++;
    return Probe();
  }

  std::ostream& operator<<(std::ostream& stream, const Probe&)
  {
    Probe::insertions_++;
    return stream << "probe";
  }

  // Every test starts and ends with INFO and TRACE off.
  class LoggingLevelsTest : public ::testing::Test
  {
  protected:
    void SetUp() override { EnableInfoLevel(false); }
    void TearDown() override { EnableInfoLevel(false); }
  };

  // Messages go to three string streams, and back to the standard error stream afterwards;
  // INFO and TRACE are off at the start and at the end.
  class LoggingStandAloneTest : public TestSupport::LogCaptureTest
  {
  protected:
    void SetUp() override
    {
      EnableInfoLevel(false);
      LogCaptureTest::SetUp();
      Probe::evaluations_ = 0;
      Probe::insertions_ = 0;
    }
  };

  // A fresh directory per test, removed afterwards.
  class LoggingFilesTest : public LoggingStandAloneTest
  {
  protected:
    boost::filesystem::path directory_;

    void SetUp() override
    {
      LoggingStandAloneTest::SetUp();
      directory_ = boost::filesystem::temp_directory_path() /
                   boost::filesystem::unique_path("logging-tests-%%%%-%%%%-%%%%");
      boost::filesystem::create_directories(directory_);
    }

    void TearDown() override
    {
      LoggingStandAloneTest::TearDown();
      boost::system::error_code ignored;
      boost::filesystem::remove_all(directory_, ignored);
    }

    // The log files of SetTargetFolder() in the directory, without the link.
    std::vector<std::string> ListLogFiles() const
    {
      std::vector<std::string> names;
      for (const auto& entry : boost::filesystem::directory_iterator(directory_))
      {
        if (!boost::filesystem::is_symlink(entry.symlink_status()))
        {
          names.push_back(entry.path().filename().string());
        }
      }
      return names;
    }
  };
} // namespace

TEST(LoggingEnumerationsTest, LevelTextFormsRoundTrip)
{
  const struct
  {
    LogLevel level;
    const char* text;
  } cases[] = {{LogLevel_ERROR, "ERROR"},
               {LogLevel_WARNING, "WARNING"},
               {LogLevel_INFO, "INFO"},
               {LogLevel_TRACE, "TRACE"}};

  for (const auto& c : cases)
  {
    EXPECT_STREQ(c.text, EnumerationToString(c.level));
    EXPECT_EQ(c.level, StringToLogLevel(c.text));
  }
  EXPECT_EQ(0, LogLevel_ERROR);
  EXPECT_EQ(3, LogLevel_TRACE);
}

TEST(LoggingEnumerationsTest, StringToLogLevelAcceptsOnlyTheExactTexts)
{
  for (const char* text : {"info", "Info", "ERROR ", " TRACE", "", "WARN", "TRACE\n", "E"})
  {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorCode_InternalError, GetRaisedCode([&] { StringToLogLevel(text); }));
  }
  EXPECT_EQ(ErrorCode_InternalError, GetRaisedCode([] { StringToLogLevel(nullptr); }));
}

TEST(LoggingEnumerationsTest, UnknownLevelHasNoText)
{
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { EnumerationToString(static_cast<LogLevel>(4)); }));
  EXPECT_EQ(ErrorCode_ParameterOutOfRange,
            GetRaisedCode([] { EnumerationToString(static_cast<LogLevel>(-1)); }));
}

TEST(LoggingEnumerationsTest, CategoryNamesFlagsAndIndices)
{
  const struct
  {
    LogCategory category;
    const char* name;
    unsigned int index;
    int flag;
  } cases[] = {{LogCategory_GENERIC, "generic", 0, 1}, {LogCategory_PLUGINS, "plugins", 1, 2},
               {LogCategory_HTTP, "http", 2, 4},       {LogCategory_SQLITE, "sqlite", 3, 8},
               {LogCategory_DICOM, "dicom", 4, 16},    {LogCategory_JOBS, "jobs", 5, 32},
               {LogCategory_LUA, "lua", 6, 64}};

  ASSERT_EQ(7u, GetCategoriesCount());
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.flag, c.category);
    EXPECT_STREQ(c.name, GetCategoryName(c.category));
    EXPECT_STREQ(c.name, GetCategoryName(c.index));

    LogCategory found = LogCategory_LUA;
    ASSERT_TRUE(LookupCategory(found, c.name));
    EXPECT_EQ(c.category, found);
  }
}

TEST(LoggingEnumerationsTest, LookupCategoryIsExactAndCaseSensitive)
{
  for (const char* name : {"HTTP", "Http", "", "http ", " dicom", "plugin", "all", "generic,http"})
  {
    SCOPED_TRACE(name);
    LogCategory category = LogCategory_JOBS;
    EXPECT_FALSE(LookupCategory(category, name));
    EXPECT_EQ(LogCategory_JOBS, category);
  }
}

TEST(LoggingEnumerationsTest, UnknownCategoriesHaveNoName)
{
  for (int value : {0, 3, 128, 256, LogCategory_HTTP | LogCategory_DICOM, -1})
  {
    SCOPED_TRACE(value);
    EXPECT_EQ(ErrorCode_ParameterOutOfRange,
              GetRaisedCode([&] { GetCategoryName(static_cast<LogCategory>(value)); }));
  }
  for (unsigned int index : {7u, 8u, 31u, 1000u})
  {
    SCOPED_TRACE(index);
    EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { GetCategoryName(index); }));
  }
}

TEST_F(LoggingLevelsTest, ErrorAndWarningAreAlwaysEnabled)
{
  EXPECT_FALSE(IsInfoLevelEnabled());
  EXPECT_FALSE(IsTraceLevelEnabled());
  for (unsigned int i = 0; i < GetCategoriesCount(); i++)
  {
    const LogCategory category = static_cast<LogCategory>(1 << i);
    EXPECT_TRUE(IsCategoryEnabled(LogLevel_ERROR, category));
    EXPECT_TRUE(IsCategoryEnabled(LogLevel_WARNING, category));
    EXPECT_FALSE(IsCategoryEnabled(LogLevel_INFO, category));
    EXPECT_FALSE(IsCategoryEnabled(LogLevel_TRACE, category));
  }
}

TEST_F(LoggingLevelsTest, EnablingLevelsSetsWholeMasks)
{
  EnableInfoLevel(true);
  EXPECT_TRUE(IsInfoLevelEnabled());
  EXPECT_FALSE(IsTraceLevelEnabled());
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_INFO, LogCategory_LUA));
  EXPECT_FALSE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_LUA));

  EnableTraceLevel(true);
  EXPECT_TRUE(IsTraceLevelEnabled());
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_GENERIC));

  // Turning TRACE off keeps INFO.
  EnableTraceLevel(false);
  EXPECT_TRUE(IsInfoLevelEnabled());
  EXPECT_FALSE(IsTraceLevelEnabled());
}

TEST_F(LoggingLevelsTest, TraceAloneEnablesInfoAndDisablingInfoDisablesBoth)
{
  EnableTraceLevel(true);
  EXPECT_TRUE(IsInfoLevelEnabled());
  EXPECT_TRUE(IsTraceLevelEnabled());

  EnableInfoLevel(false);
  EXPECT_FALSE(IsInfoLevelEnabled());
  EXPECT_FALSE(IsTraceLevelEnabled());
}

TEST_F(LoggingLevelsTest, SetCategoryEnabledKeepsTraceWithinInfo)
{
  struct Step
  {
    LogLevel level;
    bool enabled;
  };
  const struct
  {
    const char* name;
    std::vector<Step> steps;
    bool info;
    bool trace;
  } cases[] = {
      {"info on", {{LogLevel_INFO, true}}, true, false},
      {"trace on enables info", {{LogLevel_TRACE, true}}, true, true},
      {"info off disables trace", {{LogLevel_TRACE, true}, {LogLevel_INFO, false}}, false, false},
      {"trace off keeps info", {{LogLevel_TRACE, true}, {LogLevel_TRACE, false}}, true, false},
      {"trace off alone", {{LogLevel_TRACE, false}}, false, false},
      {"info again after trace", {{LogLevel_TRACE, true}, {LogLevel_INFO, true}}, true, true},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EnableInfoLevel(false);
    for (const Step& step : c.steps)
    {
      SetCategoryEnabled(step.level, LogCategory_HTTP, step.enabled);
    }
    EXPECT_EQ(c.info, IsCategoryEnabled(LogLevel_INFO, LogCategory_HTTP));
    EXPECT_EQ(c.trace, IsCategoryEnabled(LogLevel_TRACE, LogCategory_HTTP));
    EXPECT_EQ(c.info, IsInfoLevelEnabled());
    EXPECT_EQ(c.trace, IsTraceLevelEnabled());

    // No other category moves.
    EXPECT_FALSE(IsCategoryEnabled(LogLevel_INFO, LogCategory_DICOM));
    EXPECT_FALSE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_GENERIC));
  }
}

TEST_F(LoggingLevelsTest, DisablingOneCategoryKeepsTheOthers)
{
  EnableTraceLevel(true);
  SetCategoryEnabled(LogLevel_INFO, LogCategory_SQLITE, false);
  EXPECT_FALSE(IsCategoryEnabled(LogLevel_INFO, LogCategory_SQLITE));
  EXPECT_FALSE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_SQLITE));
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_INFO, LogCategory_JOBS));
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_TRACE, LogCategory_JOBS));
}

TEST_F(LoggingLevelsTest, OnlyInfoAndTraceCanBeSwitched)
{
  for (LogLevel level : {LogLevel_ERROR, LogLevel_WARNING, static_cast<LogLevel>(4)})
  {
    for (bool enabled : {true, false})
    {
      try
      {
        SetCategoryEnabled(level, LogCategory_HTTP, enabled);
        ADD_FAILURE() << "no exception";
      }
      catch (VelkoraException& e)
      {
        EXPECT_EQ(ErrorCode_ParameterOutOfRange, e.GetErrorCode());
        EXPECT_STREQ("Can only modify the parameters of the INFO and TRACE levels", e.GetDetails());
      }
    }
  }
  EXPECT_FALSE(IsInfoLevelEnabled());
  EXPECT_FALSE(IsTraceLevelEnabled());
  EXPECT_TRUE(IsCategoryEnabled(LogLevel_WARNING, LogCategory_HTTP));
}

TEST_F(LoggingLevelsTest, UnknownLevelIsNeverEnabled)
{
  EnableTraceLevel(true);
  EXPECT_FALSE(IsCategoryEnabled(static_cast<LogLevel>(4), LogCategory_GENERIC));
  EXPECT_FALSE(IsMessageEnabled(static_cast<LogLevel>(4), LogCategory_GENERIC));
  EXPECT_TRUE(IsMessageEnabled(LogLevel_TRACE, LogCategory_GENERIC));
}

TEST_F(LoggingStandAloneTest, EachLevelGoesToItsStream)
{
  EnableTraceLevel(true);
  LOG(ERROR) << "e";
  LOG(WARNING) << "w";
  LOG(INFO) << "i";
  LOG(TRACE) << "t";

  const std::vector<std::string> errors = SplitLines(error_.str());
  const std::vector<std::string> warnings = SplitLines(warning_.str());
  const std::vector<std::string> infos = SplitLines(info_.str());
  ASSERT_EQ(1u, errors.size());
  ASSERT_EQ(1u, warnings.size());
  ASSERT_EQ(2u, infos.size());
  EXPECT_EQ('E', errors[0][0]);
  EXPECT_EQ('W', warnings[0][0]);
  EXPECT_EQ('I', infos[0][0]);
  EXPECT_EQ('T', infos[1][0]);
  EXPECT_EQ('e', errors[0].back());
  EXPECT_EQ('t', infos[1].back());
}

TEST_F(LoggingStandAloneTest, WithMasksAtZeroInfoIsDroppedAndWarningWritten)
{
  LOG(INFO) << "dropped";
  CLOG(INFO, HTTP) << "dropped";
  LOG(TRACE) << "dropped";
  LOG(WARNING) << "kept";
  EXPECT_EQ("", info_.str());
  ASSERT_EQ(1u, SplitLines(warning_.str()).size());
}

TEST_F(LoggingStandAloneTest, ErrorLinePrefix)
{
  const std::time_t before = Now();
  const int line = __LINE__ + 1;
  LOG(ERROR) << "hello " << 42;
  const std::time_t after = Now();

  const std::vector<std::string> lines = SplitLines(error_.str());
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ('\n', error_.str().back());

  std::smatch match;
  const std::regex pattern("^E(\\d{2})(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})\\.(\\d{6}) "
                           "LoggingTests\\.cpp:(\\d+)\\] hello 42$");
  ASSERT_TRUE(std::regex_match(lines[0], match, pattern)) << lines[0];
  EXPECT_EQ(line, std::stoi(match[7]));

  // The time printed is the local time of the call.
  std::tm printed;
  localtime_r(&before, &printed);
  printed.tm_mon = std::stoi(match[1]) - 1;
  printed.tm_mday = std::stoi(match[2]);
  printed.tm_hour = std::stoi(match[3]);
  printed.tm_min = std::stoi(match[4]);
  printed.tm_sec = std::stoi(match[5]);
  const std::time_t printedTime = std::mktime(&printed);
  EXPECT_LE(before, printedTime);
  EXPECT_GE(after, printedTime);
}

TEST_F(LoggingStandAloneTest, PrefixUsesTheLocalTimeZone)
{
  // A zone 5 h 30 min east of UTC, without daylight saving: a UTC clock would show.
  const char* previous = getenv("TZ");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("TZ", "XYZ-05:30", 1);
  tzset();

  const std::time_t before = Now();
  LOG(WARNING) << "zoned";
  const std::time_t after = Now();

  if (previous != nullptr)
  {
    setenv("TZ", saved.c_str(), 1);
  }
  else
  {
    unsetenv("TZ");
  }
  tzset();

  std::smatch match;
  const std::string line = warning_.str();
  ASSERT_TRUE(
      std::regex_search(line, match, std::regex("^W(\\d{2})(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})")));

  bool found = false;
  for (std::time_t t = before; t <= after; t++)
  {
    const std::time_t shifted = t + 5 * 3600 + 30 * 60;
    std::tm expected;
    gmtime_r(&shifted, &expected);
    found = found ||
            (std::stoi(match[1]) == expected.tm_mon + 1 &&
             std::stoi(match[2]) == expected.tm_mday && std::stoi(match[3]) == expected.tm_hour &&
             std::stoi(match[4]) == expected.tm_min && std::stoi(match[5]) == expected.tm_sec);
  }
  EXPECT_TRUE(found) << line;
}

TEST_F(LoggingStandAloneTest, PrefixLettersAndCategoryNames)
{
  EnableTraceLevel(true);

  const struct
  {
    LogLevel level;
    LogCategory category;
    const char* expected;
  } cases[] = {
      {LogLevel_ERROR, LogCategory_GENERIC, "E"},
      {LogLevel_WARNING, LogCategory_GENERIC, "W"},
      {LogLevel_INFO, LogCategory_GENERIC, "I"},
      {LogLevel_TRACE, LogCategory_GENERIC, "T"},
      {LogLevel_INFO, LogCategory_HTTP, "I(http) "},
      {LogLevel_TRACE, LogCategory_DICOM, "T(dicom) "},
      {LogLevel_INFO, LogCategory_LUA, "I(lua) "},
      // ERROR and WARNING never name their category.
      {LogLevel_ERROR, LogCategory_PLUGINS, "E"},
      {LogLevel_WARNING, LogCategory_HTTP, "W"},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.expected);
    std::stringstream stream;
    SetErrorWarnInfoLoggingStreams(stream, stream, stream);
    InternalLogger(c.level, c.category, "/some/folder/Source.cpp", 125) << "text";

    const std::string line = stream.str();
    const std::string suffix = std::string(c.expected).substr(1);
    const std::regex pattern(std::string("^") + c.expected[0] +
                             "\\d{4} \\d{2}:\\d{2}:\\d{2}\\.\\d{6} Source\\.cpp:125\\] " +
                             EscapeRegex(suffix) + "text\n$");
    EXPECT_TRUE(std::regex_match(line, pattern)) << line;
  }
}

TEST_F(LoggingStandAloneTest, PrefixNamesTheBaseNameOfTheSourceFile)
{
  const struct
  {
    const char* file;
    const char* expected;
  } cases[] = {{"/a/b/Deep.cpp", "Deep.cpp:7] x\n"},
               {"Bare.cpp", "Bare.cpp:7] x\n"},
               {"C:\\dir\\Win.cpp", "Win.cpp:7] x\n"},
               {"relative/Dir.h", "Dir.h:7] x\n"}};

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    warning_.str("");
    InternalLogger(LogLevel_WARNING, c.file, 7) << "x";
    // "WMMDD HH:MM:SS.uuuuuu " is 22 characters long.
    const std::string line = warning_.str();
    ASSERT_GT(line.size(), 22u);
    EXPECT_EQ(c.expected, line.substr(22));
  }
}

TEST_F(LoggingStandAloneTest, DisabledMessagesEvaluateNothing)
{
  const struct
  {
    const char* name;
    std::function<void()> setup;
    std::function<void()> log;
    int expected;
  } cases[] = {
      {"info off", [] {}, [] { LOG(INFO) << MakeProbe(); }, 0},
      {"trace off", [] { EnableInfoLevel(true); }, [] { LOG(TRACE) << MakeProbe(); }, 0},
      {"other category", [] { SetCategoryEnabled(LogLevel_INFO, LogCategory_GENERIC, true); },
       [] { CLOG(INFO, HTTP) << MakeProbe(); }, 0},
      {"trace of info-only category",
       [] { SetCategoryEnabled(LogLevel_INFO, LogCategory_HTTP, true); },
       [] { CLOG(TRACE, HTTP) << MakeProbe(); }, 0},
      {"info on", [] { EnableInfoLevel(true); }, [] { LOG(INFO) << MakeProbe(); }, 1},
      {"category on", [] { SetCategoryEnabled(LogLevel_TRACE, LogCategory_JOBS, true); },
       [] { CLOG(TRACE, JOBS) << MakeProbe(); }, 1},
      {"warning", [] {}, [] { LOG(WARNING) << MakeProbe(); }, 1},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    EnableInfoLevel(false);
    Probe::evaluations_ = 0;
    Probe::insertions_ = 0;
    info_.str("");
    warning_.str("");
    c.setup();
    c.log();
    EXPECT_EQ(c.expected, Probe::evaluations_);
    EXPECT_EQ(c.expected, Probe::insertions_);
    EXPECT_EQ(c.expected == 1, !(info_.str() + warning_.str()).empty());
  }
}

TEST_F(LoggingStandAloneTest, MacrosAreSingleStatements)
{
  EnableInfoLevel(true);
  bool elseTaken = false;
  const bool condition = false;

  // Without the macro's own else, this else would bind to the macro's if.
  if (condition)
    LOG(INFO) << "never";
  else
    elseTaken = true;

  EXPECT_TRUE(elseTaken);
  EXPECT_EQ("", info_.str());
}

TEST_F(LoggingStandAloneTest, DirectLoggerOfDisabledLevelFormatsNothing)
{
  // A disabled logger hands out a failed stream, which skips all formatting.
  bool good = true;
  {
    InternalLogger logger(LogLevel_TRACE, LogCategory_HTTP, __FILE__, __LINE__);
    std::ostream& stream = (logger << "");
    good = stream.good();
    stream << 12345 << 1.5 << std::string(1000, 'x') << std::endl;
  }
  EXPECT_FALSE(good);
  EXPECT_TRUE(NothingWritten());
}

TEST_F(LoggingStandAloneTest, ManipulatorsAreAccepted)
{
  LOG(WARNING) << std::hex << 255 << std::dec << " " << 10;
  LOG(ERROR) << std::flush << "after flush";
  EXPECT_NE(std::string::npos, warning_.str().find("] ff 10\n"));
  EXPECT_NE(std::string::npos, error_.str().find("] after flush\n"));
}

TEST_F(LoggingStandAloneTest, LinesFromManyThreadsNeverInterleave)
{
  std::stringstream shared;
  SetErrorWarnInfoLoggingStreams(shared, shared, shared);
  EnableInfoLevel(true);

  const int threadsCount = 8;
  const int linesCount = 1000;
  const std::string padding(40, 'x');

  std::vector<std::thread> threads;
  for (int t = 0; t < threadsCount; t++)
  {
    threads.emplace_back(
        [t, &padding]
        {
          for (int i = 0; i < linesCount; i++)
          {
            // Several insertions per line, so that any interleaving shows.
            if (i % 2 == 0)
            {
              LOG(WARNING) << "thread " << t << " line " << i << " " << padding << " end";
            }
            else
            {
              CLOG(INFO, HTTP) << "thread " << t << " line " << i << " " << padding << " end";
            }
          }
        });
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }

  const std::regex pattern("^" + PREFIX_PATTERN +
                           "(\\(http\\) )?thread (\\d+) line (\\d+) x{40} end$");
  const std::vector<std::string> lines = SplitLines(shared.str());
  ASSERT_EQ(static_cast<size_t>(threadsCount * linesCount), lines.size());

  std::vector<int> next(threadsCount, 0);
  for (const std::string& line : lines)
  {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
    const int t = std::stoi(match[2]);
    ASSERT_LT(t, threadsCount);
    EXPECT_EQ(next[t], std::stoi(match[3]));
    EXPECT_EQ(next[t] % 2 == 1, match[1].matched);
    next[t]++;
  }
  for (int count : next)
  {
    EXPECT_EQ(linesCount, count);
  }
}

namespace
{
  std::string LogAndReturn(const char* text)
  {
    LOG(WARNING) << text;
    return "value";
  }
} // namespace

TEST_F(LoggingStandAloneTest, OperandThatLogsDoesNotDeadlock)
{
  auto done =
      std::async(std::launch::async, [] { LOG(WARNING) << "outer " << LogAndReturn("inner"); });
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
  {
    ADD_FAILURE() << "a message logged from inside another never finished";
    std::_Exit(1);
  }

  const std::string text = warning_.str();
  EXPECT_NE(std::string::npos, text.find("inner\n"));
  EXPECT_NE(std::string::npos, text.find("value\n"));

  // The lock is free again for other threads.
  std::thread([] { LOG(WARNING) << "later"; }).join();
  EXPECT_NE(std::string::npos, warning_.str().find("] later\n"));
}

TEST_F(LoggingStandAloneTest, MessagesAfterFinalizeOnlyWarnOnStandardError)
{
  EnableInfoLevel(true);
  Finalize();

  const struct
  {
    const char* name;
    std::function<void()> log;
    std::string expected;
  } cases[] = {
      {"error", [] { LOG(ERROR) << "lost"; }, FINALIZED_TEXT},
      {"warning", [] { LOG(WARNING) << "lost" << 1; }, FINALIZED_TEXT},
      {"info", [] { CLOG(INFO, DICOM) << "lost"; }, FINALIZED_TEXT},
      {"disabled trace", [] { LOG(TRACE) << "lost"; }, ""},
  };

  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    c.log();
    EXPECT_EQ(c.expected, testing::internal::GetCapturedStderr());
  }
  EXPECT_TRUE(NothingWritten());

  // Initialize() brings the standard error stream back, with prefixes.
  Initialize();
  testing::internal::CaptureStderr();
  LOG(WARNING) << "back";
  const std::string back = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(IsLogLine(back.substr(0, back.size() - 1), "W", "back") && back.back() == '\n')
      << back;
}

namespace
{
  // Refuses every byte, so that a stream over it fails on its first write.
  class RefusingBuffer : public std::streambuf
  {
  protected:
    int overflow(int) override { return traits_type::eof(); }
  };
} // namespace

TEST_F(LoggingStandAloneTest, APrefixThatCannotBeWrittenGivesThePlaceholderOnTheErrorStream)
{
  RefusingBuffer buffer;
  std::ostream refusing(&buffer);
  refusing.exceptions(std::ios::badbit);
  SetErrorWarnInfoLoggingStreams(error_, refusing, info_);

  EXPECT_NO_THROW(LOG(WARNING) << "kept");
  EXPECT_EQ("E???? ??:??:??.?????? ] kept\n", error_.str());
  EXPECT_EQ("", info_.str());
}

TEST_F(LoggingStandAloneTest, AnErrorStreamThatRefusesEverythingLosesTheMessageOnly)
{
  RefusingBuffer buffer;
  std::ostream refusing(&buffer);
  refusing.exceptions(std::ios::badbit);
  SetErrorWarnInfoLoggingStreams(refusing, refusing, refusing);

  EXPECT_NO_THROW(LOG(ERROR) << "lost");
  EXPECT_NO_THROW(LOG(WARNING) << "lost");

  // The lock was given back: replacing the streams and logging again work.
  SetErrorWarnInfoLoggingStreams(error_, warning_, info_);
  LOG(ERROR) << "after";
  EXPECT_TRUE(IsLogLine(error_.str().substr(0, error_.str().size() - 1), "E", "after"))
      << error_.str();
}

TEST_F(LoggingStandAloneTest, InitializeKeepsTheCurrentStreams)
{
  Initialize();
  LOG(ERROR) << "still here";
  EXPECT_NE(std::string::npos, error_.str().find("still here"));
}

TEST_F(LoggingStandAloneTest, TargetsAreIgnoredAfterFinalize)
{
  const boost::filesystem::path directory =
      boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
  Finalize();
  SetTargetFile((directory / "file.log").string());
  SetTargetFolder(directory.string());
  Flush();
  EXPECT_FALSE(boost::filesystem::exists(directory));
}

TEST_F(LoggingFilesTest, TargetFileAppendsEveryLevel)
{
  const boost::filesystem::path path = directory_ / "server.log";
  {
    std::ofstream existing(path.string());
    existing << "previous\n";
  }

  EnableInfoLevel(true);
  SetTargetFile(path.string());
  LOG(ERROR) << "e";
  LOG(WARNING) << "w";
  CLOG(INFO, HTTP) << "i";
  Flush();

  const std::vector<std::string> lines = SplitLines(ReadFile(path));
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("previous", lines[0]);
  EXPECT_TRUE(IsLogLine(lines[1], "E", "e")) << lines[1];
  EXPECT_TRUE(IsLogLine(lines[2], "W", "w")) << lines[2];
  EXPECT_TRUE(IsLogLine(lines[3], "I", "\\(http\\) i")) << lines[3];
  EXPECT_TRUE(NothingWritten());
}

TEST_F(LoggingFilesTest, UnopenableTargetFileThrowsAndLosesOutputUntilTheNextTarget)
{
  const boost::filesystem::path good = directory_ / "good.log";
  SetTargetFile(good.string());
  LOG(WARNING) << "first";

  EXPECT_EQ(ErrorCode_CannotWriteFile,
            GetRaisedCode([&] { SetTargetFile((directory_ / "missing" / "x.log").string()); }));
  EXPECT_EQ(ErrorCode_CannotWriteFile, GetRaisedCode([&] { SetTargetFile(directory_.string()); }));

  // Lost, and not written through a stream that was closed.
  LOG(ERROR) << "lost";
  LOG(WARNING) << "lost";

  const boost::filesystem::path next = directory_ / "next.log";
  SetTargetFile(next.string());
  LOG(WARNING) << "second";

  const std::string first = ReadFile(good);
  EXPECT_NE(std::string::npos, first.find("first"));
  EXPECT_EQ(std::string::npos, first.find("lost"));
  EXPECT_EQ(1u, SplitLines(ReadFile(next)).size());
  EXPECT_NE(std::string::npos, ReadFile(next).find("second"));
  EXPECT_TRUE(NothingWritten());
}

TEST_F(LoggingFilesTest, ResetReopensTheTargetFileAfterRotation)
{
  const boost::filesystem::path path = directory_ / "rotated.log";
  SetTargetFile(path.string());
  LOG(WARNING) << "before rotation";

  boost::filesystem::rename(path, directory_ / "rotated.log.1");
  Reset();
  LOG(WARNING) << "after rotation";

  EXPECT_NE(std::string::npos, ReadFile(directory_ / "rotated.log.1").find("before rotation"));
  const std::vector<std::string> lines = SplitLines(ReadFile(path));
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("after rotation"));
}

TEST_F(LoggingFilesTest, TargetFolderRejectsWhatIsNotADirectory)
{
  const boost::filesystem::path file = directory_ / "plain-file";
  std::ofstream(file.string()) << "x";

  EXPECT_EQ(ErrorCode_CannotWriteFile,
            GetRaisedCode([&] { SetTargetFolder((directory_ / "missing").string()); }));
  EXPECT_EQ(ErrorCode_CannotWriteFile, GetRaisedCode([&] { SetTargetFolder(file.string()); }));
  EXPECT_EQ(1u, ListLogFiles().size());

  // The streams are untouched.
  LOG(WARNING) << "still on the streams";
  EXPECT_FALSE(warning_.str().empty());
}

TEST_F(LoggingFilesTest, TargetFolderNamesTheFileAndPointsTheLinkAtIt)
{
  const std::time_t before = Now();
  SetTargetFolder(directory_.string());
  const std::time_t after = Now();
  LOG(ERROR) << "into the folder";

  const std::string executable = GetExecutableStem();
  const std::vector<std::string> files = ListLogFiles();
  ASSERT_EQ(1u, files.size());

  std::smatch match;
  const std::regex pattern("^" + EscapeRegex(executable) +
                           "\\.log\\.(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})\\.(\\d+)$");
  ASSERT_TRUE(std::regex_match(files[0], match, pattern)) << files[0];
  EXPECT_EQ(getpid(), std::stoi(match[7]));

  // Daylight saving as at the call, which matters in the hour that repeats.
  std::tm stamp;
  localtime_r(&before, &stamp);
  stamp.tm_year = std::stoi(match[1]) - 1900;
  stamp.tm_mon = std::stoi(match[2]) - 1;
  stamp.tm_mday = std::stoi(match[3]);
  stamp.tm_hour = std::stoi(match[4]);
  stamp.tm_min = std::stoi(match[5]);
  stamp.tm_sec = std::stoi(match[6]);
  const std::time_t stampTime = std::mktime(&stamp);
  EXPECT_LE(before, stampTime);
  EXPECT_GE(after, stampTime);

  // The link holds the bare file name, so the folder can move as a whole.
  const boost::filesystem::path link = directory_ / (executable + ".log");
  ASSERT_TRUE(boost::filesystem::is_symlink(link));
  EXPECT_EQ(files[0], boost::filesystem::read_symlink(link).string());

  const std::vector<std::string> lines = SplitLines(ReadFile(link));
  ASSERT_EQ(1u, lines.size());
  EXPECT_TRUE(IsLogLine(lines[0], "E", "into the folder")) << lines[0];
  EXPECT_TRUE(NothingWritten());
}

TEST_F(LoggingFilesTest, TargetFolderReplacesAStaleLink)
{
  const boost::filesystem::path link = directory_ / (GetExecutableStem() + ".log");
  boost::filesystem::create_symlink("file-that-is-gone", link);

  SetTargetFolder(directory_.string());
  LOG(WARNING) << "fresh";

  ASSERT_TRUE(boost::filesystem::is_symlink(link));
  const std::vector<std::string> files = ListLogFiles();
  ASSERT_EQ(1u, files.size());
  EXPECT_EQ(files[0], boost::filesystem::read_symlink(link).string());
  EXPECT_NE(std::string::npos, ReadFile(link).find("fresh"));
}

TEST_F(LoggingFilesTest, TargetFolderLeavesAloneWhatIsNotALinkAtTheLinkPath)
{
  // A regular log file of that name was once deleted to make room for the link.
  const boost::filesystem::path link = directory_ / (GetExecutableStem() + ".log");
  const struct
  {
    const char* what;
    std::function<void()> make;
    std::function<bool()> intact;
  } cases[] = {
      {"regular file", [&] { std::ofstream(link.string()) << "earlier log\n"; },
       [&]
       { return boost::filesystem::is_regular_file(link) && ReadFile(link) == "earlier log\n"; }},
      {"folder",
       [&]
       {
         boost::filesystem::create_directory(link);
         std::ofstream((link / "inside").string()) << "x";
       },
       [&] { return boost::filesystem::is_regular_file(link / "inside"); }},
  };
  for (const auto& c : cases)
  {
    c.make();
    EXPECT_EQ(ErrorCode_CannotWriteFile,
              GetRaisedCode([&] { SetTargetFolder(directory_.string()); }))
        << c.what;
    EXPECT_TRUE(c.intact()) << c.what;
    EXPECT_FALSE(boost::filesystem::is_symlink(link)) << c.what;

    // Still on the streams.
    LOG(WARNING) << "after the refusal";
    EXPECT_NE(std::string::npos, warning_.str().find("after the refusal")) << c.what;
    warning_.str("");
    boost::filesystem::remove_all(link);
  }
}

TEST_F(LoggingFilesTest, ResetInTheSameSecondKeepsTheFolderLog)
{
  SetTargetFolder(directory_.string());
  LOG(WARNING) << "first";
  Reset();
  LOG(WARNING) << "second";

  const boost::filesystem::path link = directory_ / (GetExecutableStem() + ".log");
  std::string all;
  for (const std::string& name : ListLogFiles())
  {
    all += ReadFile(directory_ / name);
  }
  EXPECT_EQ(2u, SplitLines(all).size());
  EXPECT_NE(std::string::npos, all.find("first"));
  EXPECT_NE(std::string::npos, ReadFile(link).find("second"));
}

TEST_F(LoggingFilesTest, ResetReopensTheLatestChoiceOfFileOrFolder)
{
  const boost::filesystem::path file = directory_ / "given-up.log";
  const boost::filesystem::path folder = directory_ / "folder";
  boost::filesystem::create_directories(folder);

  SetTargetFile(file.string());
  SetTargetFolder(folder.string());
  Reset();
  LOG(WARNING) << "after reset";

  EXPECT_EQ("", ReadFile(file));
  EXPECT_NE(std::string::npos,
            ReadFile(folder / (GetExecutableStem() + ".log")).find("after reset"));

  // And the other way round.
  SetTargetFile(file.string());
  Reset();
  LOG(WARNING) << "back to the file";
  EXPECT_NE(std::string::npos, ReadFile(file).find("back to the file"));
}
