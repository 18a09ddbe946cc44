// Helpers shared by the framework's tests: the code an action raised, and a captured log.
#pragma once

#include "Enumerations.h"
#include "Logging.h"
#include "VelkoraException.h"

#include <gtest/gtest.h>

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
