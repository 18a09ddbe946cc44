// The exception-to-code mapping shared by every protected callback.
#include "RestCallbackProtection.h"

#include "Core/VelkoraException.h"

#include <boost/lexical_cast.hpp>

namespace VelkoraPlugins
{
  namespace Internals
  {
    // Supplies do-nothing placeholder callbacks and one place that turns the exception being
    // handled into the numeric code the server receives. The Protect template runs a handler and
    // calls this conversion from its catch block.
    void NullRestCallback(VelkoraPluginRestOutput* output, const char* url,
                          const VelkoraPluginHttpRequest* request)
    {
    }

    IChunkedRequestReader* NullChunkedRestCallback(const char* url,
                                                   const VelkoraPluginHttpRequest* request)
    {
      return nullptr;
    }

    VelkoraPluginErrorCode ConvertCurrentExceptionToErrorCode()
    {
      try
      {
        // Rethrows the exception the caller is handling so the clauses below can sort it by type;
        // with none being handled, a bare throw ends in std::terminate.
        throw;
      }
      catch (const Velkora::VelkoraException& e)
      {
        return e.GetErrorCode();
      }
      catch (const boost::bad_lexical_cast&)
      {
        return Velkora::ErrorCode_BadFileFormat;
      }
      catch (...)
      {
        return Velkora::ErrorCode_Plugin;
      }
    }
  } // namespace Internals
} // namespace VelkoraPlugins
