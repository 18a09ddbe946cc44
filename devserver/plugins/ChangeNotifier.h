// Delivers changes to the plug-ins' change callbacks on a thread of its own, in the order they
// occur.
#pragma once

#include "VelkoraPluginInterface.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace KraleDevServer
{
  class PluginHost;

  // Callbacks run off the HTTP threads, so a slow callback or one that calls the server back
  // delays no request and cannot deadlock one.
  class ChangeNotifier
  {
  public:
    explicit ChangeNotifier(PluginHost& host);

    // Delivers what is queued, then stops the thread.
    ~ChangeNotifier();

    void Post(VelkoraPluginChangeType change, VelkoraPluginResourceType resource,
              const std::string& resourceId);

    // Waits until every change posted so far has been delivered.
    void Flush();

  private:
    struct Change
    {
      VelkoraPluginChangeType change;
      VelkoraPluginResourceType resource;
      std::string resourceId;
    };

    void Run();

    PluginHost& host_;
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    std::condition_variable idle_;
    std::deque<Change> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
  };
} // namespace KraleDevServer
