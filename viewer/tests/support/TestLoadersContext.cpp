// The test context.
#include "TestLoadersContext.h"

#include "Loaders/OracleSchedulerLocker.h"

namespace VelkoraKrale
{
  // The fake oracle is passed twice, as the oracle and as the message emitter. Members initialize
  // in declaration order, so observable_ and oracle_ must stay declared before scheduler_.
  TestLoadersContext::TestLoadersContext(unsigned int maxHighPriority,
                                         unsigned int maxStandardPriority,
                                         unsigned int maxLowPriority)
      : oracle_(observable_),
        scheduler_(OracleScheduler::Create(oracle_, observable_, oracle_, maxHighPriority,
                                           maxStandardPriority, maxLowPriority))
  {
  }

  ILoadersContext::ILock* TestLoadersContext::AcquireLocker()
  {
    // Allocated anew on each call and not kept here, so releasing it falls to the caller.
    return new OracleSchedulerLocker(*this, observable_, *scheduler_, loaders_);
  }
} // namespace VelkoraKrale
