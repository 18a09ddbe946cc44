// Tests of the memory-bounded caches: eviction at the exact budget, recorded sizes, accessors
// that keep their object alive, and a bounded run of concurrent users.
#include "Cache/MemoryObjectCache.h"
#include "Cache/MemoryStringCache.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // An object whose reported usage can change while it is cached, and that tells when it dies.
  class Probe : public ICacheable
  {
  private:
    // Both members refer to variables of the test, which can alter the usage after caching and
    // read the flag once the object is gone.
    size_t& usage_;
    std::atomic<bool>& deleted_;

  public:
    Probe(size_t& usage, std::atomic<bool>& deleted) : usage_(usage), deleted_(deleted)
    {
      // Cleared on construction, so one flag can serve several probes in turn.
      deleted_ = false;
    }

    ~Probe() override { deleted_ = true; }

    size_t GetMemoryUsage() const override { return usage_; }
  };

  bool IsCached(MemoryStringCache& cache, const std::string& key)
  {
    std::string ignored;
    return cache.Fetch(ignored, key);
  }

  // Probes in alphabetical order. Each hit refreshes its key, so a call leaves the cached keys
  // ordered from a, the oldest, to d, the newest.
  std::string Keys(MemoryStringCache& cache)
  {
    std::string keys;
    for (const char* key : {"a", "b", "c", "d"})
    {
      if (IsCached(cache, key))
      {
        keys += key;
      }
    }
    return keys;
  }
} // namespace

TEST(MemoryStringCache, EvictsTheLeastRecentlyUsedAtTheExactBudget)
{
  struct Case
  {
    const char* name;
    bool fetchABeforeC;
    const char* expectedKeys;
  };
  for (const Case& c : {Case{"no fetch: a is the oldest", false, "bc"},
                        Case{"fetching a makes b the oldest", true, "ac"}})
  {
    SCOPED_TRACE(c.name);
    MemoryStringCache cache;
    cache.SetMaximumSize(10);
    cache.Add("a", "aaaaa");
    cache.Add("b", "bbbbb");
    EXPECT_EQ("ab", Keys(cache)); // 10 bytes of 10: nothing evicted at the exact budget

    if (c.fetchABeforeC)
    {
      std::string value;
      ASSERT_TRUE(cache.Fetch(value, "a"));
      EXPECT_EQ("aaaaa", value);
    }
    // 5 + 5 + 2 makes 12 bytes, over the 10 allowed. Dropping the oldest 5-byte value is enough
    // and leaves 7.
    cache.Add("c", "cc");
    EXPECT_EQ(c.expectedKeys, Keys(cache));
  }
}

TEST(MemoryStringCache, KeepsTheFirstValueAndRefusesWhatCannotFit)
{
  MemoryStringCache cache;
  cache.SetMaximumSize(10);
  cache.Add("a", "first");
  // The key is already present, so this value is discarded and "first" stays.
  cache.Add("a", "second");
  std::string value = "untouched";
  ASSERT_TRUE(cache.Fetch(value, "a"));
  EXPECT_EQ("first", value);

  cache.Add("b", std::string(20, 'x')); // Larger than the whole cache
  EXPECT_EQ("a", Keys(cache));

  value = "untouched";
  EXPECT_FALSE(cache.Fetch(value, "b"));
  EXPECT_EQ("untouched", value);

  // Only 2 of the 4 characters are taken. With "first" that makes 7 bytes of 10, and the empty
  // value of d adds none, so nothing is evicted here.
  cache.Add("c", "cccc", 2);
  ASSERT_TRUE(cache.Fetch(value, "c"));
  EXPECT_EQ("cc", value);
  cache.Add("d", nullptr, 0);
  EXPECT_TRUE(IsCached(cache, "d"));
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { cache.Add("e", nullptr, 1); }));

  cache.Invalidate("a");
  // Invalidating an absent key must pass without an error.
  cache.Invalidate("missing");
  EXPECT_EQ("cd", Keys(cache));
}

TEST(MemoryStringCache, SetMaximumSizeEvictsAtOnceAndRefusesZero)
{
  MemoryStringCache cache;
  EXPECT_EQ(100u * 1024u * 1024u, cache.GetMaximumSize());
  cache.Add("a", "aaaa");
  cache.Add("b", "bbbb");
  cache.Add("c", "cccc");
  // The three values take 12 bytes and 8 are allowed, so dropping a, the oldest, is enough.
  cache.SetMaximumSize(8);
  EXPECT_EQ("bc", Keys(cache));
  EXPECT_EQ(8u, cache.GetMaximumSize());
  EXPECT_EQ(ErrorCode_ParameterOutOfRange, GetRaisedCode([&] { cache.SetMaximumSize(0); }));
  // The refused 0 must leave the earlier limit in force.
  EXPECT_EQ(8u, cache.GetMaximumSize());
}

TEST(MemoryObjectCache, SubtractsTheSizeRecordedWhenTheObjectCameIn)
{
  MemoryObjectCache cache;
  cache.SetMaximumSize(100);
  size_t usage = 30;
  std::atomic<bool> deleted(false);
  cache.Acquire("a", new Probe(usage, deleted));
  EXPECT_EQ(30u, cache.GetCurrentSize());

  usage = 70; // The object grew after it was cached: the cache must not believe it now
  // Subtracting the 70 now reported from the 30 counted would not bring the total back to 0.
  cache.Invalidate("a");
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0u, cache.GetCurrentSize());
  EXPECT_EQ(0u, cache.GetNumberOfItems());

  usage = 40;
  cache.Acquire("b", new Probe(usage, deleted));
  // If eviction asked the object again, it would subtract 1 and leave 39 on the count.
  usage = 1;
  cache.SetMaximumSize(10); // Eviction too subtracts the 40 bytes recorded
  EXPECT_TRUE(deleted);
  EXPECT_EQ(0u, cache.GetCurrentSize());
}

TEST(MemoryObjectCache, AccessorTellsWhatItFound)
{
  MemoryObjectCache cache;
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { cache.Acquire("a", nullptr); }));

  size_t usage = 1;
  std::atomic<bool> deleted(false);
  // Whole seconds only, so the time of the entry may equal this one; hence EXPECT_LE below.
  const boost::posix_time::ptime before = boost::posix_time::second_clock::local_time();
  cache.Acquire("a", new Probe(usage, deleted));
  {
    // The block releases this accessor before the next one is opened in the other mode.
    MemoryObjectCache::Accessor found(cache, "a", false);
    ASSERT_TRUE(found.IsValid());
    EXPECT_EQ(1u, found.GetValue().GetMemoryUsage());
    EXPECT_LE(before, found.GetTime());
  }
  MemoryObjectCache::Accessor missing(cache, "b", true);
  EXPECT_FALSE(missing.IsValid());
  // An accessor that found nothing can still be asked IsValid, but both getters must raise an
  // error.
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { missing.GetValue(); }));
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { missing.GetTime(); }));
}

TEST(MemoryObjectCache, HeldAccessorKeepsItsObjectAliveUntilReleased)
{
  MemoryObjectCache cache;
  size_t usage = 1;
  std::atomic<bool> deleted(false);
  cache.Acquire("a", new Probe(usage, deleted));

  std::atomic<bool> invalidated(false);
  // Declared outside the block so that it is joined after the accessor is released. Joining inside
  // would wait for a thread that is itself waiting for the accessor.
  std::thread other;
  {
    MemoryObjectCache::Accessor accessor(cache, "a", false);
    ASSERT_TRUE(accessor.IsValid());
    // Started after the ASSERT, which returns from the test on failure: destroying a thread that
    // is still joinable ends the program. The checks made while it runs are EXPECTs, which carry
    // on to the join.
    other = std::thread(
        [&]
        {
          cache.Invalidate("a");
          // Set once Invalidate has returned, so a false value means that the call has not
          // finished.
          invalidated = true;
        });
    // Whatever the other thread's timing, the object stays while the accessor lives.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(invalidated);
    EXPECT_EQ(1u, accessor.GetValue().GetMemoryUsage());
  }
  other.join();
  EXPECT_TRUE(invalidated);
  EXPECT_TRUE(deleted);
}

TEST(MemoryStringCache, ConcurrentUsersKeepTheBudgetAndTheValues)
{
  MemoryStringCache cache;
  // The 16 keys of 8 bytes would need 128 bytes, twice this budget, so the threads keep causing
  // evictions.
  cache.SetMaximumSize(64);
  std::atomic<int> wrongValues(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++)
  {
    // The loop changes t while the threads run, so it is captured by value; the other variables
    // are shared by reference and outlive the joins.
    threads.emplace_back(
        [&, t]
        {
          for (int i = 0; i < 2000; i++)
          {
            const std::string key = std::to_string((i * 7 + t) % 16);
            // Key and value come from the same number, so a hit can be checked whichever thread
            // stored it. For i = 3 and t = 2, 23 % 16 is 7: key "7" holds eight times 'h'.
            const std::string expected(8, static_cast<char>('a' + (i * 7 + t) % 16));
            std::string value;
            if (cache.Fetch(value, key) && value != expected)
            {
              wrongValues++;
            }
            // One pass in five (i = 0, 5, 10...) removes the key instead of adding it, mixing
            // invalidations with evictions.
            if (i % 5 == 0)
            {
              cache.Invalidate(key);
            }
            else
            {
              cache.Add(key, expected);
            }
          }
        });
  }
  for (std::thread& thread : threads)
  {
    thread.join();
  }
  EXPECT_EQ(0, wrongValues.load());
  int cached = 0;
  // Counts the survivors by fetching alone, which adds nothing to the cache.
  for (int k = 0; k < 16; k++)
  {
    std::string value;
    cached += cache.Fetch(value, std::to_string(k)) ? 1 : 0;
  }
  EXPECT_LE(cached, 8); // 8 values of 8 bytes fill the 64 bytes
}
