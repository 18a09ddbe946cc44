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
        pimpl_->workers_.emplace_back([pimpl = pimpl_.get()] { pimpl->WorkerLoop(); });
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
    try
    {
      Stop();
    }
    catch (...)
    {
      // A destructor run by a worker itself: nothing can be joined from there.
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
    for (const std::thread& worker : pimpl_->workers_)
    {
      if (worker.get_id() == std::this_thread::get_id())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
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
