// Tests of the deprecated page cache.
#include "Deprecated/MemoryCache.h"

#include "tests/support/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Velkora;
using Velkora::TestSupport::GetRaisedCode;

namespace
{
  // Checks the page cache with a provider that counts its calls per id and the objects still
  // alive. Each Page raises the provider's alive_ when built and lowers it when destroyed, so a
  // leaked page shows in that number. The provider must therefore outlive the cache and its pages.
  class Page : public IDynamicObject
  {
  public:
    std::string id_;
    int& alive_;

    Page(const std::string& id, int& alive) : id_(id), alive_(alive) { alive_++; }

    ~Page() override { alive_--; }
  };

  class CountingProvider : public Deprecated::ICachePageProvider
  {
  public:
    std::map<std::string, int> calls_;
    int alive_ = 0;

    IDynamicObject* Provide(const std::string& id) override
    {
      calls_[id]++;
      // The id "null" plays a failing provider; its call has been counted by then.
      return id == "null" ? nullptr : new Page(id, alive_);
    }
  };

  const std::string& IdOf(IDynamicObject& content)
  {
    return dynamic_cast<Page&>(content).id_;
  }
} // namespace

TEST(DeprecatedMemoryCache, LoadsOnDemandAndDropsTheOldestPage)
{
  CountingProvider provider;
  {
    Deprecated::MemoryCache cache(provider, 2);
    EXPECT_EQ("a", IdOf(cache.Access("a")));
    EXPECT_EQ("b", IdOf(cache.Access("b")));
    EXPECT_EQ("a", IdOf(cache.Access("a"))); // Reused: b is now the oldest
    EXPECT_EQ("c", IdOf(cache.Access("c")));
    EXPECT_EQ(2, provider.alive_);
    EXPECT_EQ("a", IdOf(cache.Access("a")));
    // Reusing a left c as the oldest page, so c makes room and b is loaded a second time.
    EXPECT_EQ("b", IdOf(cache.Access("b")));
    EXPECT_EQ((std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 1}}), provider.calls_);

    cache.Invalidate("b");
    cache.Invalidate("missing");
    EXPECT_EQ(1, provider.alive_);
    EXPECT_EQ("b", IdOf(cache.Access("b")));
    EXPECT_EQ(3, provider.calls_["b"]);
  }
  // The cache is gone at the end of the inner block, and its destructor must have freed a and b.
  EXPECT_EQ(0, provider.alive_);
}

TEST(DeprecatedMemoryCache, FailsWithoutPagesOrContent)
{
  CountingProvider provider;
  Deprecated::MemoryCache empty(provider, 0);
  EXPECT_EQ(ErrorCode_BadSequenceOfCalls, GetRaisedCode([&] { empty.Access("a"); }));

  Deprecated::MemoryCache cache(provider, 2);
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { cache.Access("null"); }));
  EXPECT_EQ(ErrorCode_NullPointer, GetRaisedCode([&] { cache.Access("null"); }));
  EXPECT_EQ(2, provider.calls_["null"]); // Nothing was cached for a provider's failure
}
