// Named numeric metrics updated from anywhere in a server, exported as Prometheus text.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Velkora
{
  enum MetricsDataType
  {
    MetricsDataType_Float = 0,
    MetricsDataType_Integer = 1
  };

  // How a new value replaces the current one: always, or only when it beats the maximum
  // (minimum) kept over the last 10 seconds or minute. The windows last 11 and 61 seconds, so
  // that a value sampled every 10 seconds (one minute) is never missed.
  enum MetricsUpdatePolicy
  {
    MetricsUpdatePolicy_Directly = 0,
    MetricsUpdatePolicy_MaxOver10Seconds = 1,
    MetricsUpdatePolicy_MaxOver1Minute = 2,
    MetricsUpdatePolicy_MinOver10Seconds = 3,
    MetricsUpdatePolicy_MinOver1Minute = 4
  };

  // Every operation is safe from any thread. Once a metric exists, its own type and policy
  // decide how later updates apply, whatever a later call passes.
  class MetricsRegistry
  {
  public:
    // The current UTC time at microsecond resolution; replaceable so that the windows of the
    // update policies can be tested without waiting.
    typedef boost::posix_time::ptime (*Clock)();

  private:
    class Item;
    class FloatItem;
    class IntegerItem;

    std::atomic<bool> enabled_;
    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Item>> content_;
    Clock clock_;

    // Under the mutex: the metric, created with `policy` and `type` if it does not exist.
    Item& GetItemInternal(const std::string& name, MetricsUpdatePolicy policy,
                          MetricsDataType type);

    const Item& GetExistingItem(const std::string& name) const;

  public:
    MetricsRegistry();

    explicit MetricsRegistry(Clock clock);

    MetricsRegistry(const MetricsRegistry&) = delete;
    MetricsRegistry& operator=(const MetricsRegistry&) = delete;

    ~MetricsRegistry();

    bool IsEnabled() const { return enabled_.load(); }

    // A disabled registry ignores updates and exports nothing; its metrics are kept.
    void SetEnabled(bool enabled);

    // ErrorCode_BadSequenceOfCalls ("Cannot register twice the same metrics: <name>") if the
    // name exists. Works while disabled.
    void Register(const std::string& name, MetricsUpdatePolicy policy, MetricsDataType type);

    // An integer metric takes the value rounded half away from zero;
    // ErrorCode_ParameterOutOfRange if that does not fit in 64 bits (infinities, NaN).
    void SetFloatValue(const std::string& name, float value,
                       MetricsUpdatePolicy policy = MetricsUpdatePolicy_Directly);

    void SetIntegerValue(const std::string& name, int64_t value,
                         MetricsUpdatePolicy policy = MetricsUpdatePolicy_Directly);

    // Adds `delta` to the value (0 for a new metric, created as an integer updated directly);
    // ErrorCode_ParameterOutOfRange, the value unchanged, if the sum leaves 64 bits.
    void IncrementIntegerValue(const std::string& name, int64_t delta);

    // ErrorCode_InexistentItem for an unknown name.
    MetricsUpdatePolicy GetUpdatePolicy(const std::string& name);

    MetricsDataType GetDataType(const std::string& name);

    // One line "<name> <value> <milliseconds since 1970 UTC>\n" per metric that has a value, in
    // ascending order of name; floats with 9 significant digits, always with a "." as decimal
    // separator. Empty while disabled.
    void ExportPrometheusText(std::string& target);

    // An integer total shared by several activities (the number of requests running, say),
    // published through the registry on each change.
    class SharedMetrics
    {
    private:
      std::mutex mutex_;
      MetricsRegistry& registry_;
      std::string name_;
      MetricsUpdatePolicy policy_;
      int64_t value_;

    public:
      // `policy` applies when this creates the metric: MaxOver10Seconds, for instance, keeps the
      // peak of the total.
      SharedMetrics(MetricsRegistry& registry, const std::string& name, MetricsUpdatePolicy policy);

      SharedMetrics(const SharedMetrics&) = delete;
      SharedMetrics& operator=(const SharedMetrics&) = delete;

      // ErrorCode_ParameterOutOfRange, the total unchanged, if it would leave 64 bits.
      void Add(int64_t delta);
    };

    // Counts one activity in a SharedMetrics for its lifetime.
    class ActiveCounter
    {
    private:
      SharedMetrics& metrics_;

    public:
      explicit ActiveCounter(SharedMetrics& metrics);

      ActiveCounter(const ActiveCounter&) = delete;
      ActiveCounter& operator=(const ActiveCounter&) = delete;

      ~ActiveCounter();
    };

    // Publishes, when destroyed, the milliseconds elapsed since its construction, unless the
    // registry was disabled when it started.
    class Timer
    {
    private:
      MetricsRegistry& registry_;
      std::string name_;
      MetricsUpdatePolicy policy_;
      bool active_;
      std::chrono::steady_clock::time_point start_;

    public:
      Timer(MetricsRegistry& registry, const std::string& name,
            MetricsUpdatePolicy policy = MetricsUpdatePolicy_MaxOver10Seconds);

      Timer(const Timer&) = delete;
      Timer& operator=(const Timer&) = delete;

      ~Timer();
    };
  };
} // namespace Velkora
