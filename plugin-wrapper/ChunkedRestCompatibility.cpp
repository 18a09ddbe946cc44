// Method dispatch for handlers written against body readers, on a server that hands over whole
// bodies.
#include "ChunkedRestCompatibility.h"

#include "RestAnswers.h"

#include "Core/VelkoraException.h"

#include <memory>

namespace VelkoraPlugins
{
  namespace Internals
  {
    // The separator goes in front of every name but the first, so the text never starts or ends
    // with a comma: "GET", then "GET,PUT".
    static void AppendMethod(std::string& target, const char* method)
    {
      if (!target.empty())
      {
        target += ",";
      }

      target += method;
    }

    // With only a GET handler and a PUT factory the result is "GET,PUT"; with four null markers it
    // is empty. The fixed order of the tests below decides the order of the names.
    std::string GetAllowedMethods(RestCallback getHandler, ChunkedRestCallback postFactory,
                                  RestCallback deleteHandler, ChunkedRestCallback putFactory)
    {
      std::string allowed;

      if (getHandler != NullRestCallback)
      {
        AppendMethod(allowed, "GET");
      }

      if (postFactory != NullChunkedRestCallback)
      {
        AppendMethod(allowed, "POST");
      }

      if (deleteHandler != NullRestCallback)
      {
        AppendMethod(allowed, "DELETE");
      }

      if (putFactory != NullChunkedRestCallback)
      {
        AppendMethod(allowed, "PUT");
      }

      return allowed;
    }

    static void ExecuteReader(VelkoraPluginRestOutput* output, const char* url,
                              const VelkoraPluginHttpRequest* request, ChunkedRestCallback factory)
    {
      // Owned here so that a failing chunk or execution still destroys the reader.
      std::unique_ptr<IChunkedRequestReader> reader(factory(url, request));
      // Checked before the first use of the reader; the exception is turned into a returned code
      // by ChunkedRestCompatibility.
      if (reader == nullptr)
      {
        throw Velkora::VelkoraException(
            Velkora::ErrorCode_Plugin, "The reader factory of a POST or PUT handler gave no reader",
            false);
      }

      // Called exactly once, also when bodySize is 0, so a reader has to cope with an empty chunk.
      // Execute comes afterwards because the reader must have the whole body by then.
      reader->AddChunk(request->body, request->bodySize);
      reader->Execute(output);
    }

    static void Dispatch(VelkoraPluginRestOutput* output, const char* url,
                         const VelkoraPluginHttpRequest* request, RestCallback getHandler,
                         ChunkedRestCallback postFactory, RestCallback deleteHandler,
                         ChunkedRestCallback putFactory)
    {
      // Must precede the switch, which reads the method through this pointer.
      if (request == nullptr)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_NullPointer);
      }

      // Both start as null markers and the switch sets at most one of them. If both are still null
      // afterwards, the method is known but has no handler, which leads to the 405 answer.
      RestCallback handler = NullRestCallback;
      ChunkedRestCallback factory = NullChunkedRestCallback;
      switch (request->method)
      {
      case VelkoraPluginHttpMethod_Get:
        handler = getHandler;
        break;
      case VelkoraPluginHttpMethod_Post:
        factory = postFactory;
        break;
      case VelkoraPluginHttpMethod_Delete:
        handler = deleteHandler;
        break;
      case VelkoraPluginHttpMethod_Put:
        factory = putFactory;
        break;
      // An unknown method is a failure and not a 405: the exception skips the answer below and its
      // code is returned to the caller.
      default:
        throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                        "Unknown HTTP method in a REST request", false);
      }

      if (handler != NullRestCallback)
      {
        handler(output, url, request);
      }
      else if (factory != NullChunkedRestCallback)
      {
        ExecuteReader(output, url, request, factory);
      }
      else
      {
        // The local string must outlive the call that receives its c_str(). The request then ends
        // normally, so a 405 answer also returns 0.
        const std::string allowed =
            GetAllowedMethods(getHandler, postFactory, deleteHandler, putFactory);
        AnswerMethodNotAllowed(output, allowed.c_str());
      }
    }

    // Catches everything, so no exception from a handler, factory or reader leaves through the
    // returned-code interface. The conversion has to be called inside the catch block, the only
    // place where the current exception is available.
    VelkoraPluginErrorCode
    ChunkedRestCompatibility(VelkoraPluginRestOutput* output, const char* url,
                             const VelkoraPluginHttpRequest* request, RestCallback getHandler,
                             ChunkedRestCallback postFactory, RestCallback deleteHandler,
                             ChunkedRestCallback putFactory)
    {
      try
      {
        Dispatch(output, url, request, getHandler, postFactory, deleteHandler, putFactory);
        return 0;
      }
      catch (...)
      {
        return ConvertCurrentExceptionToErrorCode();
      }
    }
  } // namespace Internals
} // namespace VelkoraPlugins
