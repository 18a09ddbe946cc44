// The workers pool: threads that take a runnable from a shared queue, run one step of it and
// queue it again while it asks for more.
#include "MultiThreading/RunnableWorkersPool.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "MultiThreading/SharedMessageQueue.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace Velkora
{
  struct RunnableWorkersPool::PImpl
  {
    std::atomic<bool> continue_;
    SharedMessageQueue queue_;
    std::mutex stopMutex_;
    std::vector<std::thread> workers_;

    PImpl() : continue_(true) {}

    // False if the runnable is to be discarded: finished, or stopped by an exception.
    static bool RunOneStep(IRunnableBySteps& runnable)
    {
      try
      {
        return runnable.Step();
      }
      catch (const VelkoraException& e)
      {
        LOG(ERROR) << "Exception while handling some runnable object: " << e.What();
      }
      catch (const std::bad_alloc&)
      {
        LOG(ERROR) << "Not enough memory to handle some runnable object";
      }
      catch (const std::exception& e)
      {
        LOG(ERROR) << "std::exception while handling some runnable object: " << e.what();
      }
      catch (...)
      {
        LOG(ERROR) << "Native exception while handling some runnable object";
      }
      return false;
    }

    bool IsWorker() const
    {
      for (const std::thread& worker : workers_)
      {
        if (worker.get_id() == std::this_thread::get_id())
        {
          return true;
        }
      }
      return false;
    }

    // A pool destroyed by one of its own runnables cannot wait for its workers: they are left to
    // end at their next look at the flag, and the last of them frees this state.
    bool DetachIfCalledByWorker()
    {
      std::lock_guard<std::mutex> lock(stopMutex_);
      if (!IsWorker())
      {
        return false;
      }
      continue_ = false;
      for (std::thread& worker : workers_)
      {
        worker.detach();
      }
      return true;
    }

    void WorkerLoop()
    {
      while (continue_)
      {
        std::unique_ptr<IDynamicObject> obj = queue_.Dequeue(100);
        if (obj != nullptr && RunOneStep(dynamic_cast<IRunnableBySteps&>(*obj)))
        {
          // Back at the end of the queue, so that every runnable progresses in turn.
          queue_.Enqueue(obj.release());
        }
      }
    }
  };

  RunnableWorkersPool::RunnableWorkersPool(size_t countWorkers) : pimpl_(std::make_shared<PImpl>())
  {
    if (countWorkers == 0)
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    try
    {
      for (size_t i = 0; i < countWorkers; i++)
      {
        // Each worker shares the state, which outlives the pool if a worker destroyed it.
        pimpl_->workers_.emplace_back([pimpl = pimpl_] { pimpl->WorkerLoop(); });
      }
    }
    catch (...)
    {
      Stop();
      throw;
    }
  }

  RunnableWorkersPool::~RunnableWorkersPool()
  {
    if (!pimpl_->DetachIfCalledByWorker())
    {
      Stop();
    }
  }

  void RunnableWorkersPool::Add(IRunnableBySteps* runnable)
  {
    std::unique_ptr<IRunnableBySteps> owned(runnable);
    if (owned == nullptr)
    {
      throw VelkoraException(ErrorCode_NullPointer);
    }
    if (!pimpl_->continue_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    pimpl_->queue_.Enqueue(owned.release());
  }

  void RunnableWorkersPool::Stop()
  {
    std::lock_guard<std::mutex> lock(pimpl_->stopMutex_);
    if (pimpl_->IsWorker())
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    pimpl_->continue_ = false;
    for (std::thread& worker : pimpl_->workers_)
    {
      if (worker.joinable())
      {
        worker.join();
      }
    }
    pimpl_->workers_.clear();
  }
} // namespace Velkora
