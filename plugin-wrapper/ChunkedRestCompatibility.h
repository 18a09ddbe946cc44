// Dispatch of one request to the handler of its method, with POST and PUT bodies handed over to a
// reader in a single chunk.
#pragma once

#include "RestCallbackProtection.h"

#include <string>

namespace VelkoraPlugins
{
  namespace Internals
  {
    // The allowed-methods text of a 405 answer: the methods whose handler is not the null marker,
    // in the order GET, POST, DELETE, PUT, joined with ",".
    std::string GetAllowedMethods(RestCallback getHandler, ChunkedRestCallback postFactory,
                                  RestCallback deleteHandler, ChunkedRestCallback putFactory);

    // Returns 0 once the handler has answered, otherwise the code of the failure (as Protect).
    // A method without handler answers 405; an unknown method gives ErrorCode_InternalError and a
    // factory returning no reader ErrorCode_Plugin.
    VelkoraPluginErrorCode
    ChunkedRestCompatibility(VelkoraPluginRestOutput* output, const char* url,
                             const VelkoraPluginHttpRequest* request, RestCallback getHandler,
                             ChunkedRestCallback postFactory, RestCallback deleteHandler,
                             ChunkedRestCallback putFactory);
  } // namespace Internals
} // namespace VelkoraPlugins
