// The guard around each function that the viewer module exports to the page: no exception may
// leave the module, and the page learns of every failure through the "KraleException" event.
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace ExportGuard
  {
    // The log text of the exception being handled, e.g. "VelkoraException: Internal error:
    // Assertion failed. ..."; only valid inside a catch block.
    std::string DescribeCurrentException();

    // Logs the exception being handled at ERROR level and dispatches "KraleException" on the
    // page's window. Never throws; only valid inside a catch block.
    void ReportCurrentException();

    // Runs `body`; whatever it throws is reported as above and goes no further.
    template <typename Body>
    void Run(Body&& body)
    {
      try
      {
        body();
      }
      catch (...)
      {
        ReportCurrentException();
      }
    }
  } // namespace ExportGuard
} // namespace VelkoraKrale
