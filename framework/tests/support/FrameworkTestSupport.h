// Helpers shared by the framework's tests: the code an action raised, a captured log and test
// texts.
#pragma once

#include "Core/Enumerations.h"
#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

namespace Velkora
{
  namespace TestSupport
  {
    // Runs `action` and returns the code of the VelkoraException it raised, or ErrorCode_Success
    // when it raised nothing. Any other exception escapes, and GoogleTest fails the test on it.
    inline ErrorCode GetRaisedCode(const std::function<void()>& action)
    {
      try
      {
        action();
        return ErrorCode_Success;
      }
      catch (const VelkoraException& e)
      {
        return e.GetErrorCode();
      }
    }

    // The details of the VelkoraException that `action` raised, or "(nothing raised)". Any
    // other exception escapes, and GoogleTest fails the test on it.
    inline std::string GetRaisedDetails(const std::function<void()>& action)
    {
      try
      {
        action();
      }
      catch (const VelkoraException& e)
      {
        return e.GetDetails();
      }
      return "(nothing raised)";
    }

    // Every byte value once, so that a function sees all of them, NUL and 0x80-0xFF included.
    inline std::string AllBytes()
    {
      std::string s;
      for (int i = 0; i < 256; i++)
      {
        s.push_back(static_cast<char>(i));
      }
      return s;
    }

    // A megabyte that starts with invalid UTF-8 and mixes in every kind of trouble.
    inline std::string HugeNastyText()
    {
      std::string s;
      s.reserve(1 << 20);
      const std::string chunk = std::string("\xff\xfe%\xc3(%4%zz+/\\,${a") + AllBytes();
      while (s.size() < (1u << 20))
      {
        s += chunk;
      }
      return s;
    }

    // How many times `what` starts in `text`, overlapping occurrences included.
    inline size_t CountOccurrences(const std::string& text, const std::string& what)
    {
      size_t count = 0;
      for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
      {
        count++;
      }
      return count;
    }

    // Sends the stand-alone log to three strings while a test runs. Afterwards INFO and TRACE
    // are off again and the log is back on the standard error stream, whatever log file the
    // test left configured.
    class LogCaptureTest : public ::testing::Test
    {
    protected:
      std::stringstream error_;
      std::stringstream warning_;
      std::stringstream info_;

      void SetUp() override { Logging::SetErrorWarnInfoLoggingStreams(error_, warning_, info_); }

      void TearDown() override
      {
        Logging::EnableInfoLevel(false);
        Logging::SetErrorWarnInfoLoggingStreams(std::cerr, std::cerr, std::cerr);
      }

      // Every level, in this order: error, warning, info.
      std::string GetAllLogs() const { return error_.str() + warning_.str() + info_.str(); }

      bool NothingWritten() const { return GetAllLogs().empty(); }
    };
  } // namespace TestSupport
} // namespace Velkora
