// The guard around each function that the viewer module exports to the page.
#include "ExportGuard.h"

#include "Core/VelkoraException.h"
#include "KraleException.h"
#include "Logging/Logging.h"
#include "Platforms/WebAssembly/WebAssemblyWindowEvents.h"

#include <exception>

namespace VelkoraKrale
{
  namespace ExportGuard
  {
    std::string DescribeCurrentException()
    {
      try
      {
        throw;
      }
      catch (const Velkora::VelkoraException& e)
      {
        // What() never holds the details; a page author needs them (which argument is missing,
        // which file is bad), so they follow as in the exception's own log entry.
        std::string text = std::string("VelkoraException: ") + e.What();
        if (e.HasDetails())
        {
          text += std::string(": ") + e.GetDetails();
        }
        return text;
      }
      catch (const KraleException& e)
      {
        return std::string("KraleException: ") + e.What();
      }
      catch (const std::exception& e)
      {
        return std::string("Runtime error: ") + e.what();
      }
      catch (...)
      {
        return "Native exception";
      }
    }

    void ReportCurrentException()
    {
      try
      {
        LOG(ERROR) << DescribeCurrentException();
      }
      catch (...)
      {
        // Out of memory while logging: the event below still tells the page.
      }

      try
      {
        WebAssemblyWindowEvents::Dispatch("KraleException");
      }
      catch (...)
      {
      }
    }
  } // namespace ExportGuard
} // namespace VelkoraKrale
