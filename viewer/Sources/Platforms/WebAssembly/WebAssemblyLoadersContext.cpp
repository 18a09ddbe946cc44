// The browser's loaders context.
#include "Platforms/WebAssembly/WebAssemblyLoadersContext.h"

#include "Logging/Logging.h"

namespace VelkoraKrale
{
  // The oracle is built before the observable it emits on, as in the order of the fields; it
  // only keeps a reference, used once requests run.
  WebAssemblyLoadersContext::WebAssemblyLoadersContext(unsigned int maxHighPriority,
                                                       unsigned int maxStandardPriority,
                                                       unsigned int maxLowPriority)
      : oracle_(oracleObservable_),
        scheduler_(OracleScheduler::Create(oracle_, oracleObservable_, oracle_, maxHighPriority,
                                           maxStandardPriority, maxLowPriority))
  {
  }

  void WebAssemblyLoadersContext::SetDicomCacheBytes(size_t)
  {
    LOG(INFO) << "DCMTK support is disabled, the DICOM cache is disabled";
  }
} // namespace VelkoraKrale
