// The loaders context of the browser: the oracle, the observable of its answers and the
// scheduler in front of it, for the application's lifetime.
#pragma once

#include "Platforms/WebAssembly/WebAssemblyOracle.h"

#include "Loaders/ILoadersContext.h"
#include "Loaders/OracleScheduler.h"
#include "Loaders/OracleSchedulerLocker.h"

#include <memory>
#include <vector>

namespace VelkoraKrale
{
  class WebAssemblyLoadersContext : public ILoadersContext
  {
  private:
    WebAssemblyOracle oracle_;
    IObservable oracleObservable_;
    std::shared_ptr<OracleScheduler> scheduler_;
    std::vector<std::shared_ptr<IObserver>> loaders_;

  public:
    // The browser is single-threaded: the locker only gives access to the context's parts.
    class Locker : public OracleSchedulerLocker
    {
    public:
      explicit Locker(WebAssemblyLoadersContext& that)
          : OracleSchedulerLocker(that, that.oracleObservable_, *that.scheduler_, that.loaders_)
      {
      }
    };

    // The numbers of commands of each priority band that may run at once (1, 4 and 1 in the
    // viewer); see OracleScheduler::Create.
    WebAssemblyLoadersContext(unsigned int maxHighPriority, unsigned int maxStandardPriority,
                              unsigned int maxLowPriority);

    // Where the server's REST routes are, ".." from the viewer's page; set before loading.
    void SetRestRoot(const std::string& root) { oracle_.SetRestRoot(root); }

    // The browser's viewer parses no DICOM file: there is nothing to cache.
    void SetDicomCacheBytes(size_t size);

    ILock* AcquireLocker() override { return new Locker(*this); }
  };
} // namespace VelkoraKrale
