// Named numeric metrics updated from anywhere in a server, exported as Prometheus text.
#include "Metrics/MetricsRegistry.h"

#include "Core/VelkoraException.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace Velkora
{
  namespace
  {
    boost::posix_time::ptime GetUtcNow()
    {
      return boost::posix_time::microsec_clock::universal_time();
    }

    // Whether `value` replaces `current`, set `age` ago, under `policy`.
    template <typename T>
    bool IsAccepted(MetricsUpdatePolicy policy, bool hasValue, T current, T value,
                    const boost::posix_time::time_duration& age)
    {
      switch (policy)
      {
      case MetricsUpdatePolicy_Directly:
        return true;
      case MetricsUpdatePolicy_MaxOver10Seconds:
        return !(hasValue && current >= value && age < boost::posix_time::seconds(11));
      case MetricsUpdatePolicy_MaxOver1Minute:
        return !(hasValue && current >= value && age < boost::posix_time::seconds(61));
      case MetricsUpdatePolicy_MinOver10Seconds:
        return !(hasValue && value >= current && age < boost::posix_time::seconds(11));
      case MetricsUpdatePolicy_MinOver1Minute:
        return !(hasValue && value >= current && age < boost::posix_time::seconds(61));
      default:
        throw VelkoraException(ErrorCode_NotImplemented);
      }
    }

    // Rounded half away from zero; ErrorCode_ParameterOutOfRange beyond 64 bits.
    int64_t RoundToInteger(float value)
    {
      const double rounded = std::round(static_cast<double>(value));
      // 2^63 is exact in a double; NaN fails both comparisons.
      if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return static_cast<int64_t>(rounded);
    }

    int64_t CheckedSum(int64_t a, int64_t b)
    {
      int64_t sum = 0;
      if (__builtin_add_overflow(a, b, &sum))
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange);
      }
      return sum;
    }

    uint64_t GetMillisecondsSinceEpoch(const boost::posix_time::ptime& time)
    {
      static const boost::posix_time::ptime epoch(boost::gregorian::date(1970, 1, 1));
      return static_cast<uint64_t>((time - epoch).total_milliseconds());
    }
  } // namespace

  class MetricsRegistry::Item
  {
  private:
    MetricsUpdatePolicy policy_;
    bool hasValue_;
    boost::posix_time::ptime time_;

  protected:
    // Applies the policy to a value of the item's own type, `current` being the value held.
    template <typename T>
    bool Accept(T& current, T value, const boost::posix_time::ptime& now)
    {
      const boost::posix_time::time_duration age =
          hasValue_ ? now - time_ : boost::posix_time::time_duration();
      if (!IsAccepted(policy_, hasValue_, current, value, age))
      {
        return false; // the time of the retained value stays, so that it expires
      }
      current = value;
      Touch(now);
      return true;
    }

    void Touch(const boost::posix_time::ptime& now)
    {
      hasValue_ = true;
      time_ = now;
    }

  public:
    explicit Item(MetricsUpdatePolicy policy) : policy_(policy), hasValue_(false) {}

    virtual ~Item() = default;

    virtual void UpdateFloat(float value, const boost::posix_time::ptime& now) = 0;

    virtual void UpdateInteger(int64_t value, const boost::posix_time::ptime& now) = 0;

    virtual void IncrementInteger(int64_t delta, const boost::posix_time::ptime& now) = 0;

    virtual MetricsDataType GetDataType() const = 0;

    bool HasValue() const { return hasValue_; }

    const boost::posix_time::ptime& GetTime() const { return time_; }

    MetricsUpdatePolicy GetPolicy() const { return policy_; }

    // ErrorCode_BadSequenceOfCalls while there is no value.
    virtual std::string FormatValue() const = 0;
  };

  class MetricsRegistry::FloatItem : public Item
  {
  private:
    float value_;

  public:
    explicit FloatItem(MetricsUpdatePolicy policy) : Item(policy), value_(0) {}

    void UpdateFloat(float value, const boost::posix_time::ptime& now) override
    {
      Accept(value_, value, now);
    }

    void UpdateInteger(int64_t value, const boost::posix_time::ptime& now) override
    {
      UpdateFloat(static_cast<float>(value), now);
    }

    void IncrementInteger(int64_t delta, const boost::posix_time::ptime& now) override
    {
      value_ = (HasValue() ? value_ : 0.0f) + static_cast<float>(delta);
      Touch(now);
    }

    MetricsDataType GetDataType() const override { return MetricsDataType_Float; }

    std::string FormatValue() const override
    {
      if (!HasValue())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      // As "%.9g" would, but in the "C" locale whatever the process has chosen.
      std::ostringstream text;
      text.imbue(std::locale::classic());
      text.precision(9);
      text << value_;
      return text.str();
    }
  };

  class MetricsRegistry::IntegerItem : public Item
  {
  private:
    int64_t value_;

  public:
    explicit IntegerItem(MetricsUpdatePolicy policy) : Item(policy), value_(0) {}

    void UpdateFloat(float value, const boost::posix_time::ptime& now) override
    {
      UpdateInteger(RoundToInteger(value), now);
    }

    void UpdateInteger(int64_t value, const boost::posix_time::ptime& now) override
    {
      Accept(value_, value, now);
    }

    void IncrementInteger(int64_t delta, const boost::posix_time::ptime& now) override
    {
      // A counter that is only ever incremented has a value, and is exported, from its first
      // increment on.
      value_ = CheckedSum(HasValue() ? value_ : 0, delta);
      Touch(now);
    }

    MetricsDataType GetDataType() const override { return MetricsDataType_Integer; }

    std::string FormatValue() const override
    {
      if (!HasValue())
      {
        throw VelkoraException(ErrorCode_BadSequenceOfCalls);
      }
      return std::to_string(value_);
    }
  };

  MetricsRegistry::MetricsRegistry() : MetricsRegistry(GetUtcNow) {}

  MetricsRegistry::MetricsRegistry(Clock clock) : enabled_(true), clock_(clock) {}

  MetricsRegistry::~MetricsRegistry() = default;

  void MetricsRegistry::SetEnabled(bool enabled)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
  }

  MetricsRegistry::Item& MetricsRegistry::GetItemInternal(const std::string& name,
                                                          MetricsUpdatePolicy policy,
                                                          MetricsDataType type)
  {
    std::unique_ptr<Item>& item = content_[name];
    if (!item)
    {
      if (type == MetricsDataType_Float)
      {
        item.reset(new FloatItem(policy));
      }
      else
      {
        item.reset(new IntegerItem(policy));
      }
    }
    return *item;
  }

  const MetricsRegistry::Item& MetricsRegistry::GetExistingItem(const std::string& name) const
  {
    const auto found = content_.find(name);
    if (found == content_.end())
    {
      throw VelkoraException(ErrorCode_InexistentItem);
    }
    return *found->second;
  }

  void MetricsRegistry::Register(const std::string& name, MetricsUpdatePolicy policy,
                                 MetricsDataType type)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (content_.count(name) != 0)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls,
                             "Cannot register twice the same metrics: " + name, true);
    }
    GetItemInternal(name, policy, type);
  }

  void MetricsRegistry::SetFloatValue(const std::string& name, float value,
                                      MetricsUpdatePolicy policy)
  {
    if (enabled_)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      GetItemInternal(name, policy, MetricsDataType_Float).UpdateFloat(value, clock_());
    }
  }

  void MetricsRegistry::SetIntegerValue(const std::string& name, int64_t value,
                                        MetricsUpdatePolicy policy)
  {
    if (enabled_)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      GetItemInternal(name, policy, MetricsDataType_Integer).UpdateInteger(value, clock_());
    }
  }

  void MetricsRegistry::IncrementIntegerValue(const std::string& name, int64_t delta)
  {
    if (enabled_)
    {
      std::lock_guard<std::mutex> lock(mutex_);
      GetItemInternal(name, MetricsUpdatePolicy_Directly, MetricsDataType_Integer)
          .IncrementInteger(delta, clock_());
    }
  }

  MetricsUpdatePolicy MetricsRegistry::GetUpdatePolicy(const std::string& name)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return GetExistingItem(name).GetPolicy();
  }

  MetricsDataType MetricsRegistry::GetDataType(const std::string& name)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return GetExistingItem(name).GetDataType();
  }

  void MetricsRegistry::ExportPrometheusText(std::string& target)
  {
    target.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!enabled_)
    {
      return;
    }
    for (const auto& metric : content_)
    {
      if (metric.second->HasValue())
      {
        target += metric.first + " " + metric.second->FormatValue() + " " +
                  std::to_string(GetMillisecondsSinceEpoch(metric.second->GetTime())) + "\n";
      }
    }
  }

  MetricsRegistry::SharedMetrics::SharedMetrics(MetricsRegistry& registry, const std::string& name,
                                                MetricsUpdatePolicy policy)
      : registry_(registry), name_(name), policy_(policy), value_(0)
  {
  }

  void MetricsRegistry::SharedMetrics::Add(int64_t delta)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = CheckedSum(value_, delta);
    registry_.SetIntegerValue(name_, value_, policy_);
  }

  MetricsRegistry::ActiveCounter::ActiveCounter(SharedMetrics& metrics) : metrics_(metrics)
  {
    metrics_.Add(1);
  }

  MetricsRegistry::ActiveCounter::~ActiveCounter()
  {
    try
    {
      metrics_.Add(-1);
    }
    catch (...) // a destructor must not throw; the total is merely not published
    {
    }
  }

  MetricsRegistry::Timer::Timer(MetricsRegistry& registry, const std::string& name,
                                MetricsUpdatePolicy policy)
      : registry_(registry), name_(name), policy_(policy), active_(registry.IsEnabled())
  {
    if (active_)
    {
      start_ = std::chrono::steady_clock::now();
    }
  }

  MetricsRegistry::Timer::~Timer()
  {
    if (active_)
    {
      const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start_);
      try
      {
        registry_.SetIntegerValue(name_, elapsed.count() / 1000, policy_);
      }
      catch (...) // a destructor must not throw; the duration is merely not published
      {
      }
    }
  }
} // namespace Velkora
