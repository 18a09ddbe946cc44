// Drives the logging of the WebAssembly build through each way a message can be routed; the
// Node.js script tests/node/LoggingBrowserModeTest.js checks what reached which console channel.
#include "Logging/Logging.h"

using namespace Velkora::Logging;

int main()
{
  // INFO and TRACE are off at load; ERROR and WARNING always get through.
  LOG(ERROR) << "error " << 1;
  LOG(WARNING) << "warning";
  CLOG(WARNING, HTTP) << "http warning";
  LOG(INFO) << "dropped";
  CLOG(INFO, HTTP) << "dropped";
  LOG(TRACE) << "dropped";

  SetCategoryEnabled(LogLevel_INFO, LogCategory_HTTP, true);
  CLOG(INFO, HTTP) << "http info";
  LOG(INFO) << "dropped";
  CLOG(TRACE, HTTP) << "dropped";

  EnableTraceLevel(true);
  LOG(TRACE) << "trace " << 2.5;
  CLOG(TRACE, DICOM) << "dicom trace";
  if (!IsTraceLevelEnabled())
  {
    LOG(ERROR) << "FAILED: TRACE is not enabled";
  }

  EnableInfoLevel(false);
  LOG(INFO) << "dropped";
  LOG(TRACE) << "dropped";
  InternalLogger(LogLevel_INFO, LogCategory_JOBS, __FILE__, __LINE__) << "dropped";
  InternalLogger(LogLevel_WARNING, __FILE__, __LINE__) << "direct warning";

  int evaluations = 0;
  LOG(INFO) << ++evaluations;
  if (evaluations != 0)
  {
    LOG(ERROR) << "FAILED: a disabled message was evaluated";
  }

  // The browser has nothing to open or close: these change nothing.
  Initialize();
  Flush();
  Reset();
  Finalize();
  LOG(WARNING) << "after finalize";
  return 0;
}
