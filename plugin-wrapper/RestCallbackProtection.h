// Wrapping of REST handlers so that no exception crosses into the server: the server sees 0 or the
// numeric code of the failure instead.
#pragma once

#include "IChunkedRequestReader.h"

#include "VelkoraPluginInterface.h"

namespace VelkoraPlugins
{
  // A handler of GET or DELETE requests; it answers through "output" or raises.
  typedef void (*RestCallback)(VelkoraPluginRestOutput* output, const char* url,
                               const VelkoraPluginHttpRequest* request);

  // A factory of body readers for POST or PUT requests; the caller owns the reader.
  typedef IChunkedRequestReader* (*ChunkedRestCallback)(const char* url,
                                                        const VelkoraPluginHttpRequest* request);

  namespace Internals
  {
    // Marker of a method without handler; does nothing.
    void NullRestCallback(VelkoraPluginRestOutput* output, const char* url,
                          const VelkoraPluginHttpRequest* request);

    // Marker of a method without reader factory; returns no reader.
    IChunkedRequestReader* NullChunkedRestCallback(const char* url,
                                                   const VelkoraPluginHttpRequest* request);

    // Only inside a catch block: the code the server must see for the exception being handled,
    // i.e. the code of a VelkoraException, 15 for a failed lexical conversion, 1 for anything else.
    VelkoraPluginErrorCode ConvertCurrentExceptionToErrorCode();

    // The callback registered with the server for "Handler". Logs nothing and answers nothing
    // itself: what the client receives on failure is the server's choice.
    template <RestCallback Handler>
    VelkoraPluginErrorCode Protect(VelkoraPluginRestOutput* output, const char* url,
                                   const VelkoraPluginHttpRequest* request)
    {
      try
      {
        Handler(output, url, request);
        return 0;
      }
      catch (...)
      {
        return ConvertCurrentExceptionToErrorCode();
      }
    }
  } // namespace Internals
} // namespace VelkoraPlugins
