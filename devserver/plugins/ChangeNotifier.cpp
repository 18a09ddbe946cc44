// Delivers changes to the plug-ins' change callbacks on a thread of its own, in the order they
// occur.
#include "plugins/ChangeNotifier.h"

#include "plugins/PluginHost.h"

namespace KraleDevServer
{
  // Post appends a change to a queue under the mutex, and the single thread in Run takes changes
  // off one by one and hands them to the plug-in host. Flush sleeps until the queue is empty and
  // no delivery is in progress. The destructor sets a flag, and Run returns only once the queue is
  // drained, so the host must outlive this object.
  ChangeNotifier::ChangeNotifier(PluginHost& host) : host_(host)
  {
    thread_ = std::thread(&ChangeNotifier::Run, this);
  }

  ChangeNotifier::~ChangeNotifier()
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wakeUp_.notify_all();
    thread_.join();
  }

  void ChangeNotifier::Post(VelkoraPluginChangeType change, VelkoraPluginResourceType resource,
                            const std::string& resourceId)
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(Change{change, resource, resourceId});
    }
    wakeUp_.notify_all();
  }

  void ChangeNotifier::Flush()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this]() { return queue_.empty() && !busy_; });
  }

  void ChangeNotifier::Run()
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;)
    {
      wakeUp_.wait(lock, [this]() { return stopping_ || !queue_.empty(); });
      if (queue_.empty())
        return; // stopping, and nothing left to deliver
      const Change change = queue_.front();
      queue_.pop_front();
      busy_ = true;
      // Unlocked during the callback, which may therefore post further changes without
      // deadlocking; busy_ keeps Flush waiting meanwhile.
      lock.unlock();
      host_.NotifyChange(change.change, change.resource, change.resourceId);
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }
} // namespace KraleDevServer
